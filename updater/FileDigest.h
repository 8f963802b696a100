#pragma once
// SHA-256 of files and texts, as lower-case hex: what the update list
// publishes for each file. Files are read in blocks, so a large download
// is never held in memory. Safe from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

struct FileDigest {
    std::string sha256;  // 64 lower-case hex digits
    std::uint64_t size = 0;
    bool operator==(const FileDigest&) const = default;
};

// Nullopt when the file cannot be opened or read to its end.
std::optional<FileDigest> DigestOfFile(const std::filesystem::path& path);
// Of the whole file open at fd (read from its start; the offset is left alone).
std::optional<FileDigest> DigestOfDescriptor(int fd);
FileDigest DigestOfBytes(std::string_view bytes);

}  // namespace updater
