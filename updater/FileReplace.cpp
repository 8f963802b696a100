/*
 * Installs a file by renaming it over its target, and has helpers to test the receiving folder and
 * to set run bits. ReplaceFileWith settles the mode, then tries the direct rename; only EXDEV
 * leads on to CopyAcross, which renames the copy that CopyToHidden made. Failures come back as
 * false, for most steps with a text from errno, which must be read before another system call
 * changes it.
 */
#include "updater/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "data/common/FileDescriptor.h"

namespace fs = std::filesystem;

namespace updater {

namespace {

std::string Reason(const char* what, const fs::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// A rename is recorded in the folder, so the folder needs its own fsync to make it last through a
// power cut. Failure is ignored, as the file is already in place by then.
void SyncFolder(const fs::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) ::fsync(fd.Get());
}

// Gives the name alone, such as ".app.new-" and up to nine digits for "app"; the caller adds the
// folder. Each thread has its own generator, so no lock is needed.
std::string HiddenNameBeside(const fs::path& target) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return "." + target.filename().string() + ".new-" + std::to_string(random() % 1000000000);
}

// Copies from into a fresh hidden file beside to, with the given mode, flushed.
bool CopyToHidden(const fs::path& from, const fs::path& hidden, mode_t mode, std::string& error) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) {
        error = Reason("cannot read", from, errno);
        return false;
    }
    // O_EXCL refuses a name already taken instead of writing into that file. The umask may cut the
    // mode here, so fchmod sets it again after the data.
    FileDescriptor out(::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (out.Get() < 0) {
        error = Reason("cannot create", hidden, errno);
        return false;
    }
    std::vector<char> block(1 << 16);
    for (;;) {
        const ssize_t read = ::read(in.Get(), block.data(), block.size());
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) {
            error = Reason("cannot read", from, errno);
            return false;
        }
        if (read == 0) break;
        if (!WriteAll(out.Get(), block.data(), static_cast<std::size_t>(read))) {
            error = Reason("cannot write", hidden, errno);
            return false;
        }
    }
    ::fchmod(out.Get(), mode);
    // The data must be on disk before the caller renames, or a crash could leave the target's name
    // on an incomplete file.
    if (::fsync(out.Get()) != 0 || !out.Close()) {
        error = Reason("cannot write", hidden, errno);
        return false;
    }
    return true;
}

bool CopyAcross(const fs::path& from, const fs::path& to, mode_t mode, std::string& error) {
    const fs::path hidden = to.parent_path() / HiddenNameBeside(to);
    if (!CopyToHidden(from, hidden, mode, error) || ::rename(hidden.c_str(), to.c_str()) != 0) {
        // An empty error means the copy worked and the rename failed, so errno is the rename's.
        // This relies on ReplaceFileWith having cleared error.
        if (error.empty()) error = Reason("cannot put in place", to, errno);
        ::unlink(hidden.c_str());
        return false;
    }
    SyncFolder(to.parent_path());
    ::unlink(from.c_str());
    return true;
}

}  // namespace

bool ReplaceFileWith(const fs::path& from, const fs::path& to, std::string& error) {
    error.clear();
    struct stat source {};
    // lstat does not follow links, so a symbolic link is refused as a source.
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
    // The mode is set before the rename, so the file does not appear at the target with the wrong
    // bits: over a 0755 program, a 0644 download becomes 0755 first.
    if (::chmod(from.c_str(), mode) == 0 && ::rename(from.c_str(), to.c_str()) == 0) {
        SyncFolder(to.parent_path());
        return true;
    }
    if (errno != EXDEV) {
        error = Reason("cannot put in place", to, errno);
        return false;
    }
    return CopyAcross(from, to, mode, error);
}

bool ReceivingFolderIsReadOnly(const fs::path& to) {
    // Climbs to the nearest existing folder: for /opt/app/lang/x with only /opt/app present,
    // /opt/app is tested. The root is its own parent, hence the break below.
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
    // For example 0640 gives 0110, and the file ends as 0750.
    const mode_t run = (mode & 0444) >> 2;  // r-- gives --x for each of user, group, others
    return ::chmod(file.c_str(), mode | run) == 0;
}

}  // namespace updater
