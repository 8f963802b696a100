#pragma once
// What the error record says about the system, and the start of the updater.

#include <chrono>
#include <map>
#include <string>

// The operating system's name and edition, from os-release (/etc/os-release,
// else /usr/lib/os-release): NAME ("Linux" when the file has none) and
// VERSION (else VERSION_ID). Both are empty when no os-release can be read.
std::string GetOSName();
std::string GetOSEdition();

// The KEY=value lines of an os-release text; values unquoted and unescaped.
std::map<std::string, std::string> ParseOsRelease(const std::string& text);

// Name and edition as they come from the given os-release text.
std::string OSNameFrom(const std::map<std::string, std::string>& release);
std::string OSEditionFrom(const std::map<std::string, std::string>& release);

// How a start of the updater went.
enum class UpdaterStart {
    Ready,        // its window shows
    StillComing,  // started, but no word within the wait: it may yet show
    Failed,       // it never came up (a missing file, no display, a crash)
};

// The environment entry that names the descriptor on which a started
// updater writes one byte once its window shows, then closes it.
inline constexpr const char* kReadyDescriptorVariable = "LEXMORA_READY_FD";

// Starts the updater at program (StartProgram, data/app/ProgramStart.h)
// with the write end of a pipe as its descriptor 3 (named by
// kReadyDescriptorVariable) and waits up to wait for its byte. The pipe
// closing without it means the updater is gone.
UpdaterStart RunUpdater(const std::string& program, std::chrono::milliseconds wait);

// Folder of the running executable, without a final "/"; empty if unknown.
std::string ExecutableFolder();
