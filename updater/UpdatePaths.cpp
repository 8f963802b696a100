#include "updater/UpdatePaths.h"

#include <system_error>

#include "data/app/PathConfig.h"
#include "data/common/FileNames.h"

namespace fs = std::filesystem;

namespace updater {

namespace {

constexpr std::size_t kMaxPathBytes = 4096;

}  // namespace

UpdateFolders UpdateFolders::ForThisProgram() {
    CPathConfig& paths = CPathConfig::GetInstance();
    return {fs::path(paths.GetExeDir()), fs::path(paths.GetDataDir()) / "update",
            fs::path(paths.GetCacheDir()) / "update"};
}

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPathBytes) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        // Empty parts are passed on too: "a//b" gives "a", "" and "b", and "a/" ends with "".
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (!IsPlainFileName(part)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::optional<fs::path> PathBelow(const fs::path& root, std::string_view path) {
    if (!IsSafeRelativePath(path)) return std::nullopt;
    fs::path current = root;
    for (const auto& part : fs::path(std::string(path))) {
        current /= part;
        std::error_code error;
        const fs::file_status status = fs::symlink_status(current, error);
        // A missing part is fine, since the file may still have to be created. Other errors refuse
        // the path, as when "a" in "a/b" is a regular file.
        if (error && error != std::errc::no_such_file_or_directory) return std::nullopt;
        if (fs::is_symlink(status)) return std::nullopt;
    }
    return current;
}

}  // namespace updater
