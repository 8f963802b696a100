#include "updater/MainProgram.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "data/app/SystemInfo.h"
#include "data/app/Version.h"

namespace fs = std::filesystem;

namespace updater {

namespace {

constexpr int kMaxProcesses = 1024;
constexpr std::string_view kReplacedSuffix = " (deleted)";

bool IsProcessFolder(const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool IsMainProgram(const fs::path& exe) {
    std::string name = exe.filename().string();
    if (name.size() > kReplacedSuffix.size() && name.ends_with(kReplacedSuffix)) {
        name.resize(name.size() - kReplacedSuffix.size());
    }
    return name == kMainProgramName;
}

}  // namespace

std::string GetMainProgramVersion(const fs::path& programFolder) {
    return ReadAppVersionFromFile((programFolder / kMainProgramName).string());
}

std::optional<pid_t> FindMainProgramProcess(const fs::path& proc) {
    std::error_code error;
    fs::directory_iterator entries(proc, error);
    if (error) return std::nullopt;
    int seen = 0;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!IsProcessFolder(name)) continue;
        if (++seen > kMaxProcesses) break;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
        if (error) continue;  // another user's process, or one that just ended
        if (IsMainProgram(exe)) return static_cast<pid_t>(std::atol(name.c_str()));
    }
    return std::nullopt;
}

// Through the program's own start, so the child gets none of our
// descriptors and not the stop signals this program keeps blocked.
bool StartProgram(const fs::path& program) {
    return ::StartProgram(program.string(), {});
}

}  // namespace updater
