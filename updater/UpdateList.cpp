#include "updater/UpdateList.h"

#include <charconv>
#include <fstream>

namespace updater {

namespace {

std::string_view WithoutLineEnd(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::string Slashes(std::string_view path) {
    std::string result(path);
    for (char& c : result) {
        if (c == '\\') c = '/';
    }
    return result;
}

// True for an empty text as well, so the caller checks the length itself.
bool IsHex(std::string_view text) {
    for (const char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit) return false;
    }
    return true;
}

// Changes A to F only, which is enough for text that IsHex has passed. Without it, an upper-case
// listed hash would differ from the lower-case one of FileDigest.
std::string Lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

}  // namespace

std::optional<std::string> ReadListFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char block[8192];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxUpdateListBytes) return std::nullopt;
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::vector<UpdateEntry> ParseUpdateListText(std::string_view text) {
    std::vector<UpdateEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = WithoutLineEnd(text.substr(start, end - start));
        UpdateEntry entry;
        // Only the first bar splits: "a\b|x|y" gives the path "a/b" and the text "x|y".
        if (const std::size_t bar = line.find('|'); bar != std::string_view::npos) {
            entry.relativePath = Slashes(line.substr(0, bar));
            entry.text = std::string(line.substr(bar + 1));
        } else {
            entry.text = std::string(line);
        }
        entry.check = ParseFileCheck(entry.text);
        entries.push_back(std::move(entry));
        // Steps over the "\n", so one at the very end adds no empty entry, while a blank line in
        // between does.
        start = end + 1;
    }
    return entries;
}

std::optional<FileDigest> ParseFileCheck(std::string_view text) {
    constexpr std::string_view kSha = "sha256=";
    constexpr std::string_view kSize = " size=";
    if (text.substr(0, kSha.size()) != kSha) return std::nullopt;
    const std::string_view hex = text.substr(kSha.size(), 64);
    if (hex.size() != 64 || !IsHex(hex)) return std::nullopt;
    // Cannot run past the end, as the prefix and 64 digits were found above.
    const std::string_view rest = text.substr(kSha.size() + 64);
    if (rest.substr(0, kSize.size()) != kSize) return std::nullopt;
    const std::string_view number = rest.substr(kSize.size());
    // Nineteen digits stay below 2^64, so the number cannot overflow.
    if (number.empty() || number.size() > 19) return std::nullopt;
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), size);
    // from_chars stops at the first non-digit, so end must be the end of the text: "12x" is
    // refused.
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return FileDigest{Lower(hex), size};
}

std::string FormatFileCheck(const FileDigest& digest) {
    return "sha256=" + digest.sha256 + " size=" + std::to_string(digest.size);
}

}  // namespace updater
