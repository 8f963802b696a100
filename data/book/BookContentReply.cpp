#include "data/book/BookContentReply.h"

#include <tinyxml.h>

#include <memory>
#include <set>

#include "data/common/TextConvert.h"
#include "data/common/TextHelpers.h"
#include "data/net/ReplyFields.h"
#include "data/net/ReplyXml.h"

namespace {

constexpr const char* kEntity = "&#240;";
// Escaped, so that the XML reader hands the reference on as text.
constexpr const char* kKeptEntity = "&amp;#240;";

std::string Trimmed(const char* text) {
    if (!text) return {};
    std::string value = text;
    const char* blanks = " \t\r\n";
    const std::size_t first = value.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return value.substr(first, value.find_last_not_of(blanks) - first + 1);
}

// Values are converted one by one rather than the whole reply at once, which
// would hold a second copy of a large reply.
std::string Text(const TiXmlElement& element, const char* name) {
    return Utf8ToAnsi(ReplyAttr(element, name));
}

void ReadHeader(const TiXmlElement& content, CBook& book) {
    book.m_header.ver = Text(content, "ver");
    book.m_header.name = Text(content, "name");
    book.m_header.code = Text(content, "code");
    book.m_header.grade = Text(content, "grade");
    book.m_header.pressname = Text(content, "pressname");
    book.m_header.typename_ = Text(content, "typename");
}

std::unique_ptr<tagWord> ReadWord(const TiXmlElement& element, BookContent& result) {
    auto word = std::make_unique<tagWord>();
    word->code = Text(element, "code");
    word->spell = Text(element, "spell");
    word->pronunciation = Text(element, "pronunciation");
    word->phonetic = Text(element, "phonetic");
    word->phoneme = Text(element, "phoneme");
    word->chinese = Text(element, "chinese");
    word->profile = Text(element, "profile");
    word->soundurl = Text(element, "soundurl");
    if (!word->soundurl.empty() && !IsFileServerPath(word->soundurl)) {
        result.refused.push_back("word \"" + word->code + "\": soundurl is no file-server path");
        word->soundurl.clear();
    }
    return word;
}

// The codes met so far, in the form the textbook file keeps them: two codes
// of one stored form would come back from the file as one.
struct SeenCodes {
    std::set<std::string> units;
    std::set<std::string> words;
};

void ReadUnit(const TiXmlElement& element, CBook& book, SeenCodes& seen, BookContent& result) {
    auto unit = std::make_unique<tagBookUnit>();
    const TiXmlElement* name = element.FirstChildElement("name");
    unit->name = name ? Utf8ToAnsi(Trimmed(name->GetText())) : "";
    unit->code = Text(element, "code");
    if (unit->code.empty()) {
        result.refused.push_back("a unit without a code");
        return;
    }
    if (!seen.units.insert(BookFileCode(unit->code)).second) {
        result.refused.push_back("unit \"" + unit->code + "\" met again: left out with its words");
        return;
    }
    // The count is the unit's words as read, whatever the reply announces:
    // the file's reader takes as many words as the units count together.
    unit->wordcount = 0;
    for (const TiXmlElement* w = element.FirstChildElement("word"); w; w = w->NextSiblingElement("word")) {
        std::unique_ptr<tagWord> word = ReadWord(*w, result);
        if (word->code.empty()) {
            result.refused.push_back("a word without a code in unit \"" + unit->code + "\"");
            continue;
        }
        if (!seen.words.insert(BookFileCode(word->code)).second) {
            result.refused.push_back("word \"" + word->code + "\" met again in unit \"" + unit->code + "\": left out");
            continue;
        }
        const std::string code = word->code;
        book.m_words.emplace(code, std::move(word));
        ++unit->wordcount;
    }
    const std::string code = unit->code;
    book.m_units.emplace(code, std::move(unit));
}

// Nothing of a reply that is refused, with the reason alone.
BookContent Refused(const std::string& why, CBook& book) {
    book.Clear();
    book.m_header = {};
    BookContent result;
    result.refused.push_back("textbook reply refused: " + why);
    return result;
}

}  // namespace

std::string PrepareBookReply(std::string reply) {
    ReplaceAll(reply, kEntity, kKeptEntity);
    return reply;
}

// The reply is read unit by unit, so that only one unit's nodes are held at
// a time beside the textbook being built.
BookContent ReadBookContent(const std::string& preparedReply, CBook& book) {
    BookContent result;
    const CheckedXml xml(preparedReply, ReplyKind::Textbook, 3);
    // An empty reply is a request that failed, which its caller tells.
    if (!xml) return preparedReply.empty() ? result : Refused(xml.Result().why, book);
    const std::vector<std::size_t> tops = xml.Children(CheckedXml::Span::kNone);
    const std::vector<std::size_t> contents = tops.empty() ? tops : xml.Children(tops.front(), "book_content");
    if (contents.empty()) return result;
    TiXmlDocument piece;
    std::string why;
    if (!xml.ParseStartTag(contents.front(), piece, why)) return Refused(why, book);
    result.found = true;
    ReadHeader(*piece.RootElement(), book);
    SeenCodes seen;
    for (const std::size_t unit : xml.Children(contents.front(), "unit")) {
        if (!xml.ParseElement(unit, piece, why)) return Refused(why, book);
        ReadUnit(*piece.RootElement(), book, seen, result);
    }
    book.m_header.unitcount = static_cast<std::int32_t>(book.m_units.size());
    return result;
}

std::string BookReadBackFault(const CBook& book) {
    std::int64_t counted = 0;
    std::set<std::string> units;
    for (const auto& [code, unit] : book.m_units) {
        if (unit->wordcount < 0) return "unit \"" + code + "\" counts " + std::to_string(unit->wordcount) + " words";
        counted += unit->wordcount;
        if (!units.insert(BookFileCode(code)).second) return "unit code \"" + code + "\" is another's in the file";
    }
    if (counted != static_cast<std::int64_t>(book.m_words.size())) {
        return "the units count " + std::to_string(counted) + " words but the textbook has " +
               std::to_string(book.m_words.size());
    }
    std::set<std::string> words;
    for (const auto& [code, word] : book.m_words) {
        if (!words.insert(BookFileCode(code)).second) return "word code \"" + code + "\" is another's in the file";
    }
    return {};
}

std::string SoundFetchUrl(const std::string& fileServerBase, const std::string& soundurl) {
    std::string url = fileServerBase + soundurl;
    if (url.size() >= 5 && url[url.size() - 5] == '?') url.replace(url.size() - 5, 5, ".mp3");
    return url;
}

int ProgressPercent(int done, int total) {
    return total > 0 ? static_cast<int>(static_cast<long long>(done) * 100 / total) : 0;
}
