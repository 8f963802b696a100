#include "data/book/BookContentReply.h"

#include <tinyxml.h>

#include <memory>

#include "data/common/TextConvert.h"
#include "data/common/TextHelpers.h"
#include "data/net/ReplyFields.h"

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

void ReadHeader(const TiXmlElement& content, CBook& book) {
    book.m_header.ver = ReplyAttr(content, "ver");
    book.m_header.name = ReplyAttr(content, "name");
    book.m_header.code = ReplyAttr(content, "code");
    book.m_header.grade = ReplyAttr(content, "grade");
    book.m_header.pressname = ReplyAttr(content, "pressname");
    book.m_header.typename_ = ReplyAttr(content, "typename");
}

std::unique_ptr<tagWord> ReadWord(const TiXmlElement& element, BookContent& result) {
    auto word = std::make_unique<tagWord>();
    word->code = ReplyAttr(element, "code");
    word->spell = ReplyAttr(element, "spell");
    word->pronunciation = ReplyAttr(element, "pronunciation");
    word->phonetic = ReplyAttr(element, "phonetic");
    word->phoneme = ReplyAttr(element, "phoneme");
    word->chinese = ReplyAttr(element, "chinese");
    word->profile = ReplyAttr(element, "profile");
    word->soundurl = ReplyAttr(element, "soundurl");
    if (!word->soundurl.empty() && !IsFileServerPath(word->soundurl)) {
        result.refused.push_back("word \"" + word->code + "\": soundurl is no file-server path");
        word->soundurl.clear();
    }
    return word;
}

void ReadUnit(const TiXmlElement& element, CBook& book, BookContent& result) {
    auto unit = std::make_unique<tagBookUnit>();
    const TiXmlElement* name = element.FirstChildElement("name");
    unit->name = name ? Trimmed(name->GetText()) : "";
    unit->code = ReplyAttr(element, "code");
    unit->wordcount = ReplyNumber(element.Attribute("wordcount"));
    if (unit->code.empty()) {
        result.refused.push_back("a unit without a code");
        return;
    }
    for (const TiXmlElement* w = element.FirstChildElement("word"); w; w = w->NextSiblingElement("word")) {
        std::unique_ptr<tagWord> word = ReadWord(*w, result);
        if (word->code.empty()) {
            result.refused.push_back("a word without a code in unit \"" + unit->code + "\"");
            continue;
        }
        const std::string code = word->code;
        book.m_words.emplace(code, std::move(word));
    }
    const std::string code = unit->code;
    book.m_units.emplace(code, std::move(unit));
}

}  // namespace

std::string PrepareBookReply(std::string reply) {
    ReplaceAll(reply, kEntity, kKeptEntity);
    return reply;
}

BookContent ReadBookContent(const std::string& preparedReply, CBook& book) {
    BookContent result;
    TiXmlDocument document;
    document.Parse(Utf8ToAnsi(preparedReply).c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    const TiXmlElement* content = root ? root->FirstChildElement("book_content") : nullptr;
    if (!content) return result;
    result.found = true;
    ReadHeader(*content, book);
    for (const TiXmlElement* unit = content->FirstChildElement("unit"); unit;
         unit = unit->NextSiblingElement("unit")) {
        ReadUnit(*unit, book, result);
    }
    book.m_header.unitcount = static_cast<std::int32_t>(book.m_units.size());
    return result;
}

std::string SoundFetchUrl(const std::string& fileServerBase, const std::string& soundurl) {
    std::string url = fileServerBase + soundurl;
    if (url.size() >= 5 && url[url.size() - 5] == '?') url.replace(url.size() - 5, 5, ".mp3");
    return url;
}

int ProgressPercent(int done, int total) {
    return total > 0 ? static_cast<int>(static_cast<long long>(done) * 100 / total) : 0;
}
