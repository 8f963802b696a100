/*
 * Turns the XML replies of the login service into records: the user, the textbook list and the
 * word list. Three readers do this independently: each parses the reply into a local TinyXML
 * document, walks its elements and returns its result by value, so no state is shared. A reply
 * that does not parse gives an empty result rather than an exception. A textbook or word that
 * fails a check is noted in refused while its neighbours are still delivered.
 */
#include "data/LoginReply.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "data/FileNames.h"
#include "data/TextConvert.h"
#include "data/TimeText.h"

namespace {

// TinyXML returns null for a missing attribute, and a std::string must not be built from null. A
// missing attribute and an empty one therefore look alike to the callers.
std::string Attr(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? value : "";
}

int NumberAttr(const TiXmlElement& element, const char* name) {
    return ReplyNumber(element.Attribute(name));
}

// The root check matters to ReadLoginWords, which uses RootElement() without testing it again.
bool Parse(TiXmlDocument& document, const std::string& reply) {
    document.Parse(reply.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error() && document.RootElement() != nullptr;
}

void ReadUserElement(const TiXmlElement& user, const std::string& typedUser, LoginUser& result) {
    result.info.id = Attr(user, "id");
    result.info.nickname = Utf8ToAnsi(Attr(user, "nickname"));
    result.info.type = NumberAttr(user, "type");
    // The service's own spelling of the name is not used.
    result.info.user = typedUser;
}

// Takes the children in document order, so what stands before an error element is kept: user,
// error, downcount fills the user and leaves downCount as it was.
void ReadXmlElement(const TiXmlElement& xml, const std::string& typedUser, LoginUser& result) {
    for (const TiXmlElement* child = xml.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string name = child->ValueStr();
        if (name == "user") {
            ReadUserElement(*child, typedUser, result);
        } else if (name == "downcount") {
            // GetText() is null for an element without text, hence the second choice.
            result.downCount = child->GetText() ? child->GetText() : "";
        } else if (name == "error") {
            // Ends this xml element only; ReadLoginUser goes on with the next one.
            return;
        }
    }
}

// Every attribute of the word table; dates raise BadTimeText.
WordRecordPtr ReadWord(const TiXmlElement& word) {
    auto record = std::make_shared<WordRecord>();
    record->Code = Attr(word, "code");
    record->Spell = Attr(word, "spell");
    record->Pronunciation = Attr(word, "pronunciation");
    record->phonetic = Attr(word, "phonetic");
    record->Phoneme = Attr(word, "phoneme");
    record->Chinese = Attr(word, "chinese");
    record->Profile = Attr(word, "profile");
    record->State = NumberAttr(word, "nstate");
    record->Flag = NumberAttr(word, "nFlag");
    // A throw here or on the next line abandons the whole record, and ReadLoginWords lists the
    // word as refused.
    record->AddDate = ParseTime(Attr(word, "tAddDateTime"));
    record->NextReviewDate = ParseTime(Attr(word, "tNextReviewDate"));
    record->UnitCode = Attr(word, "unit_code");
    record->soundurl = Attr(word, "soundurl");
    record->Study_Count = NumberAttr(word, "study_count");
    record->Hard_Count = NumberAttr(word, "hard_count");
    record->nSign = NumberAttr(word, "nSign");
    return record;
}

// True for "." as well as "..", also when dots are written as %2e in either case: ".%2E" decodes
// to "..". Other escapes stay as they are.
bool IsDotDotSegment(std::string_view segment) {
    std::string decoded;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        // The size test comes first, so that i + 1 and i + 2 lie inside the segment.
        if (segment[i] == '%' && segment.size() - i >= 3 &&
            segment[i + 1] == '2' && std::tolower(static_cast<unsigned char>(segment[i + 2])) == 'e') {
            decoded += '.';
            // Two here and one from the loop step over the three characters of the escape.
            i += 2;
        } else {
            decoded += segment[i];
        }
    }
    return decoded == ".." || decoded == ".";
}

// Compared as unsigned, since a negative char would count as below 0x20; bytes from 0x80 up pass.
bool IsForbiddenPathByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == '\\' || c == '#';
}

}  // namespace

// Reads the leading number and ignores what follows: "12abc" gives 12. Null and text without a
// number give 0, so a caller cannot tell these from a real 0.
int ReplyNumber(const char* text) {
    return text ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
}

LoginUser ReadLoginUser(const std::string& typedUser, const std::string& reply) {
    LoginUser result;
    TiXmlDocument document;
    if (!Parse(document, reply)) return result;
    for (const TiXmlElement* xml = document.FirstChildElement("xml"); xml; xml = xml->NextSiblingElement("xml")) {
        ReadXmlElement(*xml, typedUser, result);
    }
    return result;
}

LoginBooks ReadLoginBooks(const std::string& reply) {
    LoginBooks result;
    TiXmlDocument document;
    if (!Parse(document, reply)) return result;
    for (const TiXmlElement* xml = document.FirstChildElement("xml"); xml; xml = xml->NextSiblingElement("xml")) {
        for (const TiXmlElement* books = xml->FirstChildElement("books"); books;
             books = books->NextSiblingElement("books")) {
            for (const TiXmlElement* book = books->FirstChildElement("book"); book;
                 book = book->NextSiblingElement("book")) {
                // Only the title is converted; code and version keep the bytes of the reply.
                LoginBook entry{Attr(*book, "code"), Attr(*book, "ver"),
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
    // The whole reply is converted before parsing, so ReadWord converts no field itself.
    if (!Parse(document, Utf8ToAnsi(reply))) return result;
    // Takes the first words element under the root, whatever the root is called.
    const TiXmlElement* words = document.RootElement()->FirstChildElement("words");
    if (!words) return result;
    for (const TiXmlElement* word = words->FirstChildElement("word"); word; word = word->NextSiblingElement("word")) {
        WordRecordPtr record;
        try {
            record = ReadWord(*word);
        } catch (const BadTimeText& error) {
            // The record is still null here, so the code is read from the element again.
            result.refused.push_back("word \"" + Attr(*word, "code") + "\": " + error.what());
            continue;
        }
        // A bad sound path costs the word its sound, not its place in the list. An empty one is
        // normal and not reported.
        if (!record->soundurl.empty() && !IsFileServerPath(record->soundurl)) {
            result.refused.push_back("word \"" + record->Code + "\": soundurl is no file-server path");
            record->soundurl.clear();
        }
        result.words.push_back(std::move(record));
    }
    return result;
}

// Accepts a path such as "/a/b.mp3" and refuses "/a/../b.mp3". A leading "//" is refused because
// in a URL it introduces a host name.
bool IsFileServerPath(std::string_view url) {
    if (url.size() < 2 || url[0] != '/' || url[1] == '/') return false;
    if (std::any_of(url.begin(), url.end(), IsForbiddenPathByte)) return false;
    // A query is allowed only as the "?" and four characters a pronunciation may end with.
    const std::size_t question = url.find('?');
    // In "/a.mp3?abcd" the mark is at 6 and the size is 11, so 6 + 5 fits.
    if (question != std::string_view::npos && question + 5 != url.size()) return false;
    std::string_view path = url.substr(0, question);
    std::size_t start = 1;
    while (start <= path.size()) {
        // After the last slash find() gives npos, which min() turns into the path's end; start
        // then passes the size and the loop stops.
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (IsDotDotSegment(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}
