#pragma once
// Whole-file writes and reads of the temporary sound files. A write that
// fails (a full disk) leaves no partial file behind. Errors are
// PlayerError(File) naming the file and the system's reason.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// Replaces path with the bytes; the file is the owner's alone (0600).
void WriteSoundFile(const std::filesystem::path& path, const void* data, std::size_t size);

// The file's bytes, or nullopt when there is no such file.
std::optional<std::vector<std::uint8_t>> ReadSoundFile(const std::filesystem::path& path);

// Deletes path if it exists.
void DeleteSoundFile(const std::filesystem::path& path);
