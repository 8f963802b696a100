#pragma once
// The lines of the update list "update.txt": one line per file, "relative
// path|text". The text after the first "|" carries the file's check
// values, "sha256=<64 hex digits> size=<bytes>"; a second "|" stays in the
// text. The signed form around the lines (the binding to the product and
// version, the signature) is data/app/UpdateListSignature.h: the lines are
// read only from a list that passed it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/app/UpdateListSignature.h"
#include "updater/FileDigest.h"

namespace updater {

struct UpdateEntry {
    std::string relativePath;         // as listed, every "\" read as "/"
    std::string text;                 // the part after the first "|"
    std::optional<FileDigest> check;  // from the text; none when it carries none
};

// Every line becomes one entry, in file order; line ends ("\n", "\r\n") are
// removed. A line without "|" gives an empty path and the whole line as text.
std::vector<UpdateEntry> ParseUpdateListText(std::string_view text);

// "sha256=<hex> size=<n>" exactly (hex in either case); nullopt otherwise.
std::optional<FileDigest> ParseFileCheck(std::string_view text);
std::string FormatFileCheck(const FileDigest& digest);

// The bytes of a list file; nullopt when it cannot be read or is far too
// large to be a list (more than kMaxUpdateListBytes).
std::optional<std::string> ReadListFile(const std::string& path);

}  // namespace updater
