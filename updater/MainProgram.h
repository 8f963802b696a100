#pragma once
// The updater's dealings with the main program and other programs: the
// version of the main program file beside it, the running main program,
// and starting a program. Safe from any thread.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace updater {

inline constexpr const char* kMainProgramName = "Lexmora";

// "%d.%d.%d.%d" of the version marker in the main program file of the
// folder; empty when the file is missing or carries no marker.
std::string GetMainProgramVersion(const std::filesystem::path& programFolder);

// The first running process (in /proc order, up to 1024 of them) whose
// executable is the main program of the program folder ("Lexmora" there,
// also after the file was replaced under it): a Lexmora of another folder or
// user is not the one being updated. nullopt when none runs or /proc is
// closed to us.
std::optional<pid_t> FindMainProgramProcess(const std::filesystem::path& programFolder,
                                            const std::filesystem::path& proc = "/proc");

// Starts the program with an empty command line (no shell; its own path as
// argument zero) in the current folder, and does not wait for it. False
// when it could not be started.
bool StartProgram(const std::filesystem::path& program);

// Starts the program file open at fd (read-only) the same way: the very
// file that was checked, whatever its name has come to mean since.
bool StartProgramFromDescriptor(int fd);

}  // namespace updater
