#include "updater/UpdateList.h"

#include <charconv>
#include <fstream>

#include "updater/Base64.h"
#include "updater/Ed25519.h"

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

bool IsHex(std::string_view text) {
    for (const char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit) return false;
    }
    return true;
}

std::string Lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// Where the final signature line starts, or npos when the bytes do not end
// with one (only line ends may follow it).
std::size_t SignatureLineStart(std::string_view bytes) {
    std::size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r')) --end;
    const std::size_t lineStart = bytes.rfind('\n', end == 0 ? 0 : end - 1);
    const std::size_t start = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    if (bytes.substr(start, kSignatureLinePrefix.size()) != kSignatureLinePrefix) return std::string_view::npos;
    return start;
}

}  // namespace

std::optional<std::string> ReadListFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char block[8192];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxListBytes) return std::nullopt;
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
        if (const std::size_t bar = line.find('|'); bar != std::string_view::npos) {
            entry.relativePath = Slashes(line.substr(0, bar));
            entry.text = std::string(line.substr(bar + 1));
        } else {
            entry.text = std::string(line);
        }
        entry.check = ParseFileCheck(entry.text);
        entries.push_back(std::move(entry));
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
    const std::string_view rest = text.substr(kSha.size() + 64);
    if (rest.substr(0, kSize.size()) != kSize) return std::nullopt;
    const std::string_view number = rest.substr(kSize.size());
    if (number.empty() || number.size() > 19) return std::nullopt;
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), size);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return FileDigest{Lower(hex), size};
}

std::string FormatFileCheck(const FileDigest& digest) {
    return "sha256=" + digest.sha256 + " size=" + std::to_string(digest.size);
}

VerifiedList VerifyUpdateList(std::string_view bytes, std::string_view publicKey) {
    if (bytes.empty()) return {ListVerdict::Empty, {}};
    const auto key = DecodeBase64(publicKey);
    if (!key || key->size() != kEd25519PublicKeyBytes) return {ListVerdict::BadKey, {}};
    const std::size_t start = SignatureLineStart(bytes);
    if (start == std::string_view::npos) return {ListVerdict::Unsigned, {}};
    std::string_view line = bytes.substr(start + kSignatureLinePrefix.size());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    const auto signature = DecodeBase64(line);
    const std::string_view body = bytes.substr(0, start);
    if (!signature || !VerifyEd25519(*key, body, *signature)) return {ListVerdict::BadSignature, {}};
    return {ListVerdict::Valid, std::string(body)};
}

std::string SignatureLine(std::string_view body, const Ed25519PrivateKey& key) {
    return std::string(kSignatureLinePrefix) + EncodeBase64(key.Sign(body)) + "\n";
}

}  // namespace updater
