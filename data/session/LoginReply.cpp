/*
 * Turns the text of a login reply into the user, the textbooks and the words. Each reader runs
 * inside Reading, checks the whole reply with CheckedXml, then walks element indexes and parses
 * one element at a time through Piece. There are two levels of refusal: a PieceRefused empties the
 * whole result, while a bad textbook code, date or sound path costs only that entry or value and
 * adds a line to refused. Text for display is converted from UTF-8 to ANSI, while codes and paths
 * stay as sent.
 */
#include "data/session/LoginReply.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "data/common/FileNames.h"
#include "data/common/TextConvert.h"
#include "data/common/TimeText.h"
#include "data/net/ReplyFields.h"
#include "data/net/ReplyXml.h"

namespace {

// The reply is read element by element (its words may be many), so only
// one element's nodes are held at a time. A piece that the XML reader
// refuses refuses the whole reply.
struct PieceRefused {
    std::string why;
};

// Given to Children in place of an element's index to get the top-level elements of the reply.
constexpr std::size_t kTop = XmlElementSpan::kNone;

// Nothing for a reply that is refused; why is said for a reply that came
// but was refused (an empty one is a failed request, told by its caller).
bool Checked(const CheckedXml& xml, const std::string& reply, std::vector<std::string>& refused) {
    if (xml) return true;
    if (!reply.empty()) refused.push_back("login reply refused: " + xml.Result().why);
    return false;
}

// One element, its children with it or its start tag alone.
const TiXmlElement& Piece(const CheckedXml& xml, std::size_t index, bool whole, TiXmlDocument& document) {
    std::string why;
    const bool parsed = whole ? xml.ParseElement(index, document, why) : xml.ParseStartTag(index, document, why);
    if (!parsed) throw PieceRefused{why};
    // The reference points into document, so it holds only until the caller parses the next piece
    // into the same document.
    return *document.RootElement();
}

// Runs read; a refused piece leaves result empty but for the reason.
template <typename Result, typename Read>
Result Reading(Read read) {
    // Entries read before the refused piece are dropped too: if the third textbook is refused by
    // the parser, the first two go with it. Other exceptions pass through to the caller.
    Result result;
    try {
        read(result);
    } catch (const PieceRefused& refused) {
        result = {};
        result.refused.push_back("login reply refused: " + refused.why);
    }
    return result;
}

std::string Text(const TiXmlElement& element, const char* name) {
    return Utf8ToAnsi(ReplyAttr(element, name));
}

void ReadUserElement(const TiXmlElement& user, const std::string& typedUser, LoginUser& result) {
    result.info.id = ReplyAttr(user, "id");
    result.info.nickname = Utf8ToAnsi(ReplyAttr(user, "nickname"));
    result.info.type = ReplyNumberAttr(user, "type");
    // The service's own spelling of the name is not used.
    result.info.user = typedUser;
}

void ReadXmlElement(const CheckedXml& xml, std::size_t top, const std::string& typedUser, LoginUser& result) {
    TiXmlDocument piece;
    for (const std::size_t child : xml.Children(top)) {
        const std::string_view name = xml.At(child).name;
        if (name == "user") {
            // The start tag is enough here because only attributes are read; downcount needs the
            // whole element for its text.
            ReadUserElement(Piece(xml, child, false, piece), typedUser, result);
        } else if (name == "downcount") {
            const TiXmlElement& count = Piece(xml, child, true, piece);
            // GetText gives null for an element without text. That is stored as an empty string,
            // which stays distinct from the unset value of a reply with no downcount.
            result.downCount = count.GetText() ? count.GetText() : "";
        } else if (name == "error") {
            // What came before the error is kept and what follows is ignored. ReadLoginUser still
            // sets answered, so a reply holding only an error gives an answered result with an
            // empty user.
            return;
        }
    }
}

// Every attribute of the word table; dates raise BadTimeText.
WordRecordPtr ReadWord(const TiXmlElement& word) {
    auto record = std::make_shared<WordRecord>();
    record->Code = ReplyAttr(word, "code");
    record->Spell = Text(word, "spell");
    record->Pronunciation = Text(word, "pronunciation");
    record->phonetic = Text(word, "phonetic");
    record->Phoneme = Text(word, "phoneme");
    record->Chinese = Text(word, "chinese");
    record->Profile = Text(word, "profile");
    record->State = ReplyNumberAttr(word, "nstate");
    record->Flag = ReplyNumberAttr(word, "nFlag");
    // ParseTime throws BadTimeText on a bad date; ReadLoginWords catches it for each word, so the
    // other words survive.
    record->AddDate = ParseTime(ReplyAttr(word, "tAddDateTime"));
    record->NextReviewDate = ParseTime(ReplyAttr(word, "tNextReviewDate"));
    record->UnitCode = ReplyAttr(word, "unit_code");
    record->soundurl = ReplyAttr(word, "soundurl");
    record->Study_Count = ReplyNumberAttr(word, "study_count");
    record->Hard_Count = ReplyNumberAttr(word, "hard_count");
    record->nSign = ReplyNumberAttr(word, "nSign");
    return record;
}

}  // namespace

LoginUser ReadLoginUser(const std::string& typedUser, const std::string& reply) {
    return Reading<LoginUser>([&](LoginUser& result) {
        const CheckedXml xml(reply, ReplyKind::Login, 2);
        if (!Checked(xml, reply, result.refused)) return;
        for (const std::size_t top : xml.Children(kTop, "xml")) {
            ReadXmlElement(xml, top, typedUser, result);
            // Stays false when the reply has no top-level xml element. A piece refused in a later
            // one clears it again, since Reading resets the result.
            result.answered = true;
        }
    });
}

LoginBooks ReadLoginBooks(const std::string& reply) {
    return Reading<LoginBooks>([&](LoginBooks& result) {
        const CheckedXml xml(reply, ReplyKind::Login, 3);
        if (!Checked(xml, reply, result.refused)) return;
        TiXmlDocument piece;
        for (const std::size_t top : xml.Children(kTop, "xml")) {
            for (const std::size_t books : xml.Children(top, "books")) {
                for (const std::size_t index : xml.Children(books, "book")) {
                    const TiXmlElement& book = Piece(xml, index, true, piece);
                    LoginBook entry{ReplyAttr(book, "code"), ReplyAttr(book, "ver"),
                                    Utf8ToAnsi(book.GetText() ? book.GetText() : "")};
                    // LoginRun builds a file path from this code. One refusal here also makes
                    // FetchLoginBooks start with statesBack and contentBack false, so the account
                    // does not count as fully brought back.
                    if (!IsPlainFileName(entry.code)) {
                        result.refused.push_back("textbook code \"" + entry.code + "\" is no plain name");
                        continue;
                    }
                    result.books.push_back(std::move(entry));
                }
            }
        }
    });
}

LoginWords ReadLoginWords(const std::string& reply) {
    return Reading<LoginWords>([&](LoginWords& result) {
        const CheckedXml xml(reply, ReplyKind::Login, 3);
        if (!Checked(xml, reply, result.refused)) return;
        const std::vector<std::size_t> tops = xml.Children(kTop);
        // Only the first top-level element, whatever its name, and its first words list are read.
        // With no top-level element the empty tops stands in for the lists, and the next line
        // returns.
        const std::vector<std::size_t> lists = tops.empty() ? tops : xml.Children(tops.front(), "words");
        if (lists.empty()) return;
        TiXmlDocument piece;
        for (const std::size_t index : xml.Children(lists.front(), "word")) {
            const TiXmlElement& word = Piece(xml, index, false, piece);
            WordRecordPtr record;
            try {
                record = ReadWord(word);
            } catch (const BadTimeText& error) {
                // The code is read from the element again because record is still null when
                // ReadWord throws.
                result.refused.push_back("word \"" + ReplyAttr(word, "code") + "\": " + error.what());
                continue;
            }
            // The word itself is kept, and its empty path becomes an empty address in
            // DownloadUnfamiliarWordsThread. The line in refused makes that method return false
            // even when the words were stored.
            if (!record->soundurl.empty() && !IsFileServerPath(record->soundurl)) {
                result.refused.push_back("word \"" + record->Code + "\": soundurl is no file-server path");
                record->soundurl.clear();
            }
            result.words.push_back(std::move(record));
        }
    });
}
