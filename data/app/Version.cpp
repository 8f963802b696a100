#include "data/app/Version.h"

#include <fstream>
#include <string_view>
#include <vector>

#ifndef LEXMORA_VERSION
#error "the build defines LEXMORA_VERSION (the project version)"
#endif

namespace {

// Kept in a section of its own and marked used, so neither the compiler nor
// the linker drops it; the updater finds it by its prefix in the file's bytes.
[[gnu::used, gnu::section(".lexmora_version")]] const char kVersionMarker[] = "LEXMORA_VERSION=" LEXMORA_VERSION;

// The prefix is taken from the marker itself, so the file holds it only once.
std::string_view MarkerPrefix() {
    const std::string_view marker(kVersionMarker);
    return marker.substr(0, marker.find('=') + 1);
}

// Longest version text ("65535.65535.65535.65535") and its terminating zero.
constexpr std::size_t kLongestVersion = 23;

std::vector<std::string_view> SplitAtDots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = text.find('.', start)) != std::string_view::npos; start = dot + 1) {
        parts.push_back(text.substr(start, dot - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// A number of 0-65535, written with one to five digits.
bool ParsePart(std::string_view part, unsigned& value) {
    if (part.empty() || part.size() > 5) return false;
    value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

// The version that follows a prefix at offset start, or empty: the marker
// text ends with a zero byte, anything else is not our marker.
std::string VersionAt(std::string_view bytes, std::size_t start) {
    const std::size_t end = bytes.find('\0', start);
    if (end == std::string_view::npos || end - start > kLongestVersion) return {};
    return NormaliseVersion(std::string(bytes.substr(start, end - start)));
}

// Looks for a marker in a window of the file. Occurrences too close to the
// window's end to be judged yet are left for the next window, unless at end.
std::string FindMarker(std::string_view window, bool atEnd) {
    const std::string_view prefix = MarkerPrefix();
    for (std::size_t pos = window.find(prefix); pos != std::string_view::npos; pos = window.find(prefix, pos + 1)) {
        const std::size_t start = pos + prefix.size();
        if (!atEnd && window.size() - start <= kLongestVersion) break;
        if (std::string version = VersionAt(window, start); !version.empty()) return version;
    }
    return {};
}

}  // namespace

std::string NormaliseVersion(const std::string& text) {
    const std::vector<std::string_view> parts = SplitAtDots(text);
    if (parts.size() > 4) return {};
    std::string result;
    for (std::size_t i = 0; i < 4; ++i) {
        unsigned value = 0;
        if (i < parts.size() && !ParsePart(parts[i], value)) return {};
        if (i > 0) result += '.';
        result += std::to_string(value);
    }
    return result;
}

int CompareVersions(const std::string& a, const std::string& b) {
    const std::string left = NormaliseVersion(a);
    const std::string right = NormaliseVersion(b);
    if (left.empty() || right.empty()) return (left.empty() ? 0 : 1) - (right.empty() ? 0 : 1);
    const std::vector<std::string_view> leftParts = SplitAtDots(left);
    const std::vector<std::string_view> rightParts = SplitAtDots(right);
    for (std::size_t i = 0; i < 4; ++i) {
        unsigned l = 0, r = 0;
        ParsePart(leftParts[i], l);
        ParsePart(rightParts[i], r);
        if (l != r) return l < r ? -1 : 1;
    }
    return 0;
}

std::string GetAppVersion() {
    return NormaliseVersion(kVersionMarker + MarkerPrefix().size());
}

// Reads the file in blocks; each window keeps the end of the previous block so
// a marker that straddles two blocks is still found.
std::string ReadAppVersionFromFile(const std::string& exePath) {
    std::ifstream file(exePath, std::ios::binary);
    if (!file) return {};
    const std::size_t overlap = MarkerPrefix().size() + kLongestVersion + 1;
    std::vector<char> block(1 << 16);
    std::string window;
    while (file) {
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        window.append(block.data(), static_cast<std::size_t>(file.gcount()));
        const bool atEnd = !file;
        if (std::string version = FindMarker(window, atEnd); !version.empty()) return version;
        if (window.size() > overlap) window.erase(0, window.size() - overlap);
    }
    return {};
}
