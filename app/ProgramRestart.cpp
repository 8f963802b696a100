#include "app/ProgramRestart.h"

#include <spawn.h>

#include <filesystem>
#include <system_error>

extern char** environ;

namespace shell {
namespace {

bool g_requested = false;
std::string g_program;

std::string OwnExecutable() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("/proc/self/exe") : path.string();
}

}  // namespace

void RequestRestart() { g_requested = true; }

bool IsRestartRequested() { return g_requested; }

void CancelRestartRequest() { g_requested = false; }

void SetRestartProgram(std::string path) { g_program = std::move(path); }

bool LaunchRequestedRestart() {
    if (!g_requested) return false;
    g_requested = false;
    std::string program = g_program.empty() ? OwnExecutable() : g_program;
    std::string argument = kNoAutoLoginArgument;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0;
}

}  // namespace shell
