/*
 * Makes missing parents first, then the folder itself with its own mode, and answers from what is
 * on disk.
 */
#include "data/app/AppDataFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

bool MakeOwnerOnlyFolder(const std::string& folder) {
    std::filesystem::path path(folder);
    if (!path.has_filename()) path = path.parent_path();  // "a/b/" names "a/b"
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return true;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    // EEXIST passes, as another process may have just made it; the final check refuses a plain
    // file.
    if (::mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST) return false;
    return std::filesystem::is_directory(path, error);
}
