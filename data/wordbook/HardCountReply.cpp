/*
 * Builds the XML request that asks for difficulty counts and turns the reply into code and count
 * pairs. ParseReply has the text checked and parsed by ParseReplyXml, then ReadWords collects the
 * word elements and CountOf brings each value into range. Nothing is kept between calls, and
 * storing the counts is left to the caller.
 */
#include "data/wordbook/HardCountReply.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>

#include "data/net/ReplyXml.h"

namespace hardcount {

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

// Keeps a code from breaking the attribute it is put into: A&B becomes A&amp;B.
std::string Escaped(const std::string& text) {
    std::string escaped;
    TiXmlBase::EncodeString(text, &escaped);
    return escaped;
}

// Digits only and within 1 to kMaxCount, else 1. Long digit runs are refused
// by their length, before any number is made of them.
int CountOf(const std::string& value) {
    if (!IsNumber(value)) return 1;
    // Leading zeros go first, so they do not count towards the length: "000037" gives 37. "0000"
    // and an empty value leave no digits and give 1, as do "1234567" by its length and "100001" by
    // the range check.
    const std::string digits = value.substr(std::min(value.find_first_not_of('0'), value.size()));
    if (digits.empty() || digits.size() > 6) return 1;
    const int count = std::atoi(digits.c_str());
    return (count < 1 || count > kMaxCount) ? 1 : count;
}

void ReadWords(const TiXmlElement& xml, std::vector<WordCount>& counts) {
    for (const TiXmlElement* word = xml.FirstChildElement("word"); word; word = word->NextSiblingElement("word")) {
        const char* code = word->Attribute("code");
        const char* value = word->Attribute("hard_count");
        if (code == nullptr || *code == '\0' || value == nullptr) continue;
        counts.push_back({code, CountOf(value)});
    }
}

}  // namespace

std::string RequestBody(const std::vector<std::string>& codes) {
    std::string body = kDeclaration;
    body += "<xml>";
    for (const std::string& code : codes) body += "<word code=\"" + Escaped(code) + "\"></word>";
    body += "</xml>";
    return body;
}

std::optional<std::vector<WordCount>> ParseReply(const std::string& reply, std::string* overLimit) {
    TiXmlDocument document;
    const ReplyXmlResult parsed = ParseReplyXml(reply, ReplyKind::HardCounts, document);
    if (!parsed || document.FirstChild() == nullptr) {
        // Written only for a reply past the limits; otherwise the string stays as it was, so
        // callers should pass it in empty.
        if (overLimit && parsed.overLimit) *overLimit = parsed.why;
        return std::nullopt;
    }
    std::vector<WordCount> counts;
    // A document without an xml element gives an empty list, not nullopt.
    for (const TiXmlElement* xml = document.FirstChildElement("xml"); xml; xml = xml->NextSiblingElement("xml")) {
        ReadWords(*xml, counts);
    }
    return counts;
}

bool IsNumber(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace hardcount
