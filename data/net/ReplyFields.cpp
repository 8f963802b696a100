#include "data/net/ReplyFields.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

bool IsDotDotSegment(std::string_view segment) {
    std::string decoded;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%' && segment.size() - i >= 3 && segment[i + 1] == '2' &&
            std::tolower(static_cast<unsigned char>(segment[i + 2])) == 'e') {
            decoded += '.';
            i += 2;
        } else {
            decoded += segment[i];
        }
    }
    return decoded == ".." || decoded == ".";
}

bool IsForbiddenPathByte(char c) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken as negative and refused as below
    // 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == '\\' || c == '#';
}

}  // namespace

std::string ReplyAttr(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? value : "";
}

int ReplyNumberAttr(const TiXmlElement& element, const char* name) {
    return ReplyNumber(element.Attribute(name));
}

int ReplyNumber(const char* text) {
    return text ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
}

bool IsFileServerPath(std::string_view url) {
    if (url.size() < 2 || url[0] != '/' || url[1] == '/') return false;
    if (std::any_of(url.begin(), url.end(), IsForbiddenPathByte)) return false;
    // A query is allowed only as the "?" and four characters a pronunciation may end with.
    const std::size_t question = url.find('?');
    // In "/a.mp3?1234" the mark is at 6 and the size is 11, so 6 + 5 passes.
    if (question != std::string_view::npos && question + 5 != url.size()) return false;
    std::string_view path = url.substr(0, question);
    std::size_t start = 1;
    // A path ending in "/" gives one last empty segment, which passes.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (IsDotDotSegment(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}
