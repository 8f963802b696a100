#include "updater/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "data/common/FileDescriptor.h"
#include "data/common/ReplacementFile.h"

namespace fs = std::filesystem;

namespace updater {

namespace {

std::string Reason(const char* what, const fs::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

bool SyncBytes(const fs::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return fd.IsOpen() && SyncFile(fd.Get());
}

void SyncFolder(const fs::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen()) (void)SyncFile(fd.Get());
}

}  // namespace

bool ReplaceFileWith(const fs::path& from, const fs::path& to, std::string& error) {
    error.clear();
    struct stat source {};
    if (::lstat(from.c_str(), &source) != 0 || !S_ISREG(source.st_mode)) {
        error = "no file to install at " + from.string();
        return false;
    }
    std::error_code made;
    fs::create_directories(to.parent_path(), made);
    if (made) {
        error = "cannot make the folder " + to.parent_path().string() + ": " + made.message();
        return false;
    }
    mode_t mode = source.st_mode & 07777;
    struct stat target {};
    if (::lstat(to.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) {
            error = to.string() + " is a folder";
            return false;
        }
        mode = target.st_mode & 0777;
    }
    // Its bytes reach the disk before its new name does.
    if (::chmod(from.c_str(), mode) != 0 || !SyncBytes(from)) {
        error = Reason("cannot sync", from, errno);
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0) {
        SyncFolder(to.parent_path());
        return true;
    }
    if (errno != EXDEV) {
        error = Reason("cannot put in place", to, errno);
        return false;
    }
    try {
        MoveFileInPlace(from.string(), to.string());
        return true;
    } catch (const std::system_error& failure) {
        error = failure.what();
        return false;
    }
}

bool ReceivingFolderIsReadOnly(const fs::path& to) {
    for (fs::path folder = to.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        std::error_code error;
        const fs::file_status status = fs::status(folder, error);
        if (fs::exists(status)) {
            if (!fs::is_directory(status)) return false;
            // Making an entry needs both; EROFS, EACCES and EPERM (immutable) all say no.
            return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0;
        }
        if (folder == folder.root_path()) break;
    }
    return false;
}

bool MakeRunnable(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return false;
    const mode_t mode = info.st_mode & 07777;
    const mode_t run = (mode & 0444) >> 2;  // r-- gives --x for each of user, group, others
    return ::chmod(file.c_str(), mode | run) == 0;
}

}  // namespace updater
