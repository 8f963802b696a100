/*
 * Composes folder paths as strings, from the environment and from the folder of the running
 * executable, and creates none of them. The skin and data folders are worked out anew on each
 * call, and the user's folders are appended to the data folder, so a change of user shows in the
 * next path asked for but not in strings already returned. The one mutex guards the cached
 * executable folder and the user name; it is held inside the small accessors, never while a longer
 * path is put together.
 */
#include "data/app/PathConfig.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "data/common/FileNames.h"

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string dir) {
    // Empty stays empty: a slash added to it would turn "unknown" into the root folder.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::string EnvDir(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so the caller's fallback applies.
    return (value && *value) ? WithSlash(value) : std::string();
}

// The variable replaces home and fallback together: XDG_DATA_HOME=/x gives "/x/", while without it
// HOME=/home/u gives "/home/u/.local/share/".
std::string HomeSubdir(const char* xdgVariable, const char* fallback) {
    std::string dir = EnvDir(xdgVariable);
    if (dir.empty()) dir = WithSlash(EnvDir("HOME") + fallback);
    return dir;
}

std::string CheckedName(const std::string& name, const char* what) {
    if (!IsPlainFileName(name)) {
        throw std::invalid_argument(std::string(what) + " \"" + name + "\" is not a plain file name");
    }
    return name;
}

}  // namespace

CPathConfig& CPathConfig::GetInstance() {
    static CPathConfig instance;
    return instance;
}

std::string CPathConfig::GetExeDir() {
    std::lock_guard lock(mutex_);
    if (exeDir_.empty()) {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        // A failed read leaves the cache empty, so the next call tries again.
        if (!ec) exeDir_ = WithSlash(exe.parent_path().string());
    }
    return exeDir_;
}

std::string CPathConfig::GetSkinDir() {
    return FindSkinDir(GetExeDir());
}

std::string CPathConfig::FindSkinDir(const std::string& exeDir) {
    const std::string folder = WithSlash(exeDir);
    const std::string beside = folder + "skin/default/";
    std::error_code ec;
    if (fs::is_directory(beside, ec)) return beside;
    // "<prefix>/bin/" -> "<prefix>/share/lexmora/skin/default/"
    const fs::path prefix = fs::path(folder).parent_path().parent_path();
    // The first parent_path above only drops the final slash: "/usr/bin/" gives "/usr/bin", and
    // the second gives "/usr".
    const std::string installed = WithSlash(prefix.string()) + "share/lexmora/skin/default/";
    if (fs::is_directory(installed, ec)) return installed;
    return beside;
}

std::string CPathConfig::GetHtmlDir() {
    return GetSkinDir() + "html/";
}

std::string CPathConfig::GetDataDir() {
    std::string home = EnvDir("LEXMORA_HOME");
    if (!home.empty()) return home;
    return FindDataDir(GetExeDir());
}

std::string CPathConfig::FindDataDir(const std::string& exeDir) {
    // With an empty folder the skin test below would look in the current folder.
    if (!exeDir.empty()) {
        const std::string folder = WithSlash(exeDir);
        std::error_code ec;
        if (fs::is_directory(folder + "skin/default/", ec) && ::access(folder.c_str(), W_OK) == 0) return folder;
    }
    return HomeSubdir("XDG_DATA_HOME", ".local/share") + "Lexmora/";
}

std::string CPathConfig::GetAppDataDir() {
    return HomeSubdir("XDG_CONFIG_HOME", ".config") + "Kestrana/";
}

std::string CPathConfig::GetCacheDir() {
    return HomeSubdir("XDG_CACHE_HOME", ".cache") + "Kestrana/";
}

std::string CPathConfig::GetUserDir() {
    return GetDataDir() + "User/" + CheckedName(UserName(), "user name") + "/";
}

std::string CPathConfig::GetUserTempDir() {
    return GetDataDir() + "temp/" + CheckedName(UserName(), "user name") + "/";
}

std::string CPathConfig::GetBookFile(const std::string& bookCode) {
    return GetUserDir() + "books/" + BookFileName(bookCode);
}

void CPathConfig::SetUserName(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    userName_ = std::move(name);
}

// Takes mutex_, which is not recursive, so it must not be called with the lock held.
std::string CPathConfig::UserName() {
    std::lock_guard lock(mutex_);
    return userName_.value_or("guest");
}
