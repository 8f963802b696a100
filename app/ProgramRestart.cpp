#include "app/ProgramRestart.h"

#include <filesystem>
#include <system_error>

#include "data/app/ProgramStart.h"

namespace app {
namespace {

bool g_requested = false;
std::string g_program;

std::string OwnExecutable() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("/proc/self/exe") : path.string();
}

}  // namespace

void RequestRestart() {
    g_requested = true;
}

bool IsRestartRequested() {
    return g_requested;
}

void CancelRestartRequest() {
    g_requested = false;
}

void SetRestartProgram(std::string path) {
    g_program = std::move(path);
}

bool LaunchRequestedRestart() {
    if (!g_requested) return false;
    g_requested = false;
    const std::string program = g_program.empty() ? OwnExecutable() : g_program;
    return static_cast<bool>(StartProgram(program, {kNoAutoLoginArgument}));
}

}  // namespace app
