#pragma once
// The update list "update.txt": one line per file, "relative path|text".
// The text after the first "|" carries the file's check values,
// "sha256=<64 hex digits> size=<bytes>"; a second "|" stays in the text.
// A non-empty list ends with a signature line, "#ed25519:<base64>", over
// every byte before that line; only a list whose signature matches the
// public key of the settings is read. An empty reply needs no signature: it
// says that nothing needs updating.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/FileDigest.h"

namespace updater {

inline constexpr std::string_view kSignatureLinePrefix = "#ed25519:";
// Far more than any list: a longer reply is no list.
inline constexpr std::size_t kMaxListBytes = 4u << 20;

struct UpdateEntry {
    std::string relativePath;  // as listed, every "\" read as "/"
    std::string text;          // the part after the first "|"
    std::optional<FileDigest> check;  // from the text; none when it carries none
};

// Every line becomes one entry, in file order; line ends ("\n", "\r\n") are
// removed. A line without "|" gives an empty path and the whole line as text.
std::vector<UpdateEntry> ParseUpdateListText(std::string_view text);

// "sha256=<hex> size=<n>" exactly (hex in either case); nullopt otherwise.
std::optional<FileDigest> ParseFileCheck(std::string_view text);
std::string FormatFileCheck(const FileDigest& digest);

enum class ListVerdict {
    Empty,         // no bytes at all: nothing to update
    Valid,         // signed by the key; body holds the lines
    Unsigned,      // bytes without a final signature line
    BadSignature,  // a signature line that does not match the key
    BadKey,        // the public key of the settings is not a key
};

struct VerifiedList {
    ListVerdict verdict = ListVerdict::Unsigned;
    std::string body;  // the signed lines (Valid only)
};

// publicKey: base64 of the raw 32-byte Ed25519 key.
VerifiedList VerifyUpdateList(std::string_view bytes, std::string_view publicKey);

// The bytes of a list file; nullopt when it cannot be read or is far too
// large to be a list (more than kMaxListBytes).
std::optional<std::string> ReadListFile(const std::string& path);

// The signature line for a body (used by the signing tool and tests).
std::string SignatureLine(std::string_view body, const class Ed25519PrivateKey& key);

}  // namespace updater
