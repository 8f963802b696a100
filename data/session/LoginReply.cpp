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

// False for a reply that is refused or has no root; why is said for a reply
// that came but was refused (an empty one is a failed request, told by its caller).
bool Parse(TiXmlDocument& document, const std::string& reply, std::vector<std::string>& refused) {
    if (const ReplyXmlResult parsed = ParseReplyXml(reply, ReplyKind::Login, document); !parsed) {
        if (!reply.empty()) refused.push_back("login reply refused: " + parsed.why);
        return false;
    }
    return document.RootElement() != nullptr;
}

std::string Text(const TiXmlElement& element, const char* name) { return Utf8ToAnsi(ReplyAttr(element, name)); }

void ReadUserElement(const TiXmlElement& user, const std::string& typedUser, LoginUser& result) {
    result.info.id = ReplyAttr(user, "id");
    result.info.nickname = Utf8ToAnsi(ReplyAttr(user, "nickname"));
    result.info.type = ReplyNumberAttr(user, "type");
    // The service's own spelling of the name is not used.
    result.info.user = typedUser;
}

void ReadXmlElement(const TiXmlElement& xml, const std::string& typedUser, LoginUser& result) {
    for (const TiXmlElement* child = xml.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string name = child->ValueStr();
        if (name == "user") {
            ReadUserElement(*child, typedUser, result);
        } else if (name == "downcount") {
            result.downCount = child->GetText() ? child->GetText() : "";
        } else if (name == "error") {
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
    LoginUser result;
    TiXmlDocument document;
    if (!Parse(document, reply, result.refused)) return result;
    for (const TiXmlElement* xml = document.FirstChildElement("xml"); xml; xml = xml->NextSiblingElement("xml")) {
        ReadXmlElement(*xml, typedUser, result);
    }
    return result;
}

LoginBooks ReadLoginBooks(const std::string& reply) {
    LoginBooks result;
    TiXmlDocument document;
    if (!Parse(document, reply, result.refused)) return result;
    for (const TiXmlElement* xml = document.FirstChildElement("xml"); xml; xml = xml->NextSiblingElement("xml")) {
        for (const TiXmlElement* books = xml->FirstChildElement("books"); books;
             books = books->NextSiblingElement("books")) {
            for (const TiXmlElement* book = books->FirstChildElement("book"); book;
                 book = book->NextSiblingElement("book")) {
                LoginBook entry{ReplyAttr(*book, "code"), ReplyAttr(*book, "ver"),
                                Utf8ToAnsi(book->GetText() ? book->GetText() : "")};
                if (!IsPlainFileName(entry.code)) {
                    result.refused.push_back("textbook code \"" + entry.code + "\" is no plain name");
                    continue;
                }
                result.books.push_back(std::move(entry));
            }
        }
    }
    return result;
}

LoginWords ReadLoginWords(const std::string& reply) {
    LoginWords result;
    TiXmlDocument document;
    if (!Parse(document, reply, result.refused)) return result;
    const TiXmlElement* words = document.RootElement()->FirstChildElement("words");
    if (!words) return result;
    for (const TiXmlElement* word = words->FirstChildElement("word"); word; word = word->NextSiblingElement("word")) {
        WordRecordPtr record;
        try {
            record = ReadWord(*word);
        } catch (const BadTimeText& error) {
            result.refused.push_back("word \"" + ReplyAttr(*word, "code") + "\": " + error.what());
            continue;
        }
        if (!record->soundurl.empty() && !IsFileServerPath(record->soundurl)) {
            result.refused.push_back("word \"" + record->Code + "\": soundurl is no file-server path");
            record->soundurl.clear();
        }
        result.words.push_back(std::move(record));
    }
    return result;
}

