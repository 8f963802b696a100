#include "updater/MainProgram.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "data/app/ProgramStart.h"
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

// The folder without links, dots or a trailing "/", as the kernel gives an
// executable's; a folder that is gone stays as it is written.
fs::path PlainFolder(const fs::path& folder) {
    std::error_code error;
    fs::path plain = fs::weakly_canonical(folder, error);
    if (error) plain = folder;
    plain = plain.lexically_normal();
    return plain.has_filename() ? plain : plain.parent_path();
}

bool IsMainProgram(const fs::path& exe, const fs::path& plainProgramFolder) {
    std::string name = exe.filename().string();
    if (name.size() > kReplacedSuffix.size() && name.ends_with(kReplacedSuffix)) {
        name.resize(name.size() - kReplacedSuffix.size());
    }
    return name == kMainProgramName && PlainFolder(exe.parent_path()) == plainProgramFolder;
}

}  // namespace

std::string GetMainProgramVersion(const fs::path& programFolder) {
    return ReadAppVersionFromFile((programFolder / kMainProgramName).string());
}

std::optional<pid_t> FindMainProgramProcess(const fs::path& programFolder, const fs::path& proc) {
    std::error_code error;
    const fs::path folder = PlainFolder(programFolder);
    fs::directory_iterator entries(proc, error);
    if (error) return std::nullopt;
    int seen = 0;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!IsProcessFolder(name)) continue;
        if (++seen > kMaxProcesses) break;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
        if (error) continue;  // another user's process, or one that just ended
        if (IsMainProgram(exe, folder)) return static_cast<pid_t>(std::atol(name.c_str()));
    }
    return std::nullopt;
}

// Through the program's own start, so the child gets none of our
// descriptors and not the stop signals this program keeps blocked.
bool StartProgram(const fs::path& program) {
    return static_cast<bool>(::StartProgram(program.string(), {}));
}

// The child runs its descriptor 3, which is the checked file; a script's
// interpreter opens it there too.
bool StartProgramFromDescriptor(int fd) {
    ChildSetup child;
    child.handedDescriptor = fd;
    return static_cast<bool>(::StartProgram("/proc/self/fd/" + std::to_string(kHandedDescriptor), {}, child));
}

}  // namespace updater
