#include "updater/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "data/common/ReplacementFile.h"

namespace fs = std::filesystem;

namespace updater {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string Reason(const std::string& what, std::string_view path, int error) {
    return what + " " + std::string(path) + ": " + std::strerror(error);
}

// The parts of a relative path between its "/".
std::vector<std::string> PartsOf(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        parts.emplace_back(path.substr(start, slash == std::string_view::npos ? path.npos : slash - start));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder part below the one at fd, made first when missing and allowed.
int OpenPart(int fd, const std::string& part, bool create) {
    int opened = ::openat(fd, part.c_str(), kFolderFlags);
    if (opened < 0 && errno == ENOENT && create) {
        if (::mkdirat(fd, part.c_str(), 0755) != 0 && errno != EEXIST) return -1;
        opened = ::openat(fd, part.c_str(), kFolderFlags);
    }
    return opened;
}

}  // namespace

std::optional<FileDescriptor> OpenRootFolder(const fs::path& folder, std::string& error) {
    std::error_code made;
    fs::create_directories(folder, made);
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        error = Reason("cannot open the folder", folder.string(), errno);
        return std::nullopt;
    }
    return fd;
}

std::optional<FolderWalk> FolderWalk::Open(int root, std::string_view relativePath, bool create, std::string& error) {
    FolderWalk walk;
    walk.root_ = root;
    std::vector<std::string> parts = PartsOf(relativePath);
    walk.name_ = parts.back();
    parts.pop_back();
    for (const std::string& part : parts) {
        FileDescriptor folder(OpenPart(walk.Fd(), part, create));
        if (!folder.IsOpen()) {
            // A link answers ELOOP or ENOTDIR here: never followed.
            error = Reason("cannot enter the folder", relativePath, errno);
            return std::nullopt;
        }
        walk.folders_.push_back(std::move(folder));
        walk.parts_.push_back(part);
    }
    return walk;
}

bool FolderWalk::StillInPlace() const {
    int above = root_;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        struct stat entry {
        }, opened{};
        if (::fstatat(above, parts_[i].c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
            ::fstat(folders_[i].Get(), &opened) != 0 || !S_ISDIR(entry.st_mode) || !SameFile(entry, opened)) {
            return false;
        }
        above = folders_[i].Get();
    }
    return true;
}

FileDescriptor OpenFileBelow(int root, std::string_view relativePath) {
    std::string error;
    const auto walk = FolderWalk::Open(root, relativePath, false, error);
    if (!walk) return FileDescriptor(-1);
    FileDescriptor file(::openat(walk->Fd(), walk->Name().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return FileDescriptor(-1);
    return file;
}

bool PassesNoLink(int root, std::string_view relativePath) {
    int above = root;
    FileDescriptor current(-1);
    for (const std::string& part : PartsOf(relativePath)) {
        struct stat info {};
        if (::fstatat(above, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
        if (S_ISLNK(info.st_mode)) return false;
        if (!S_ISDIR(info.st_mode)) return true;  // the last part, a file (or what a move will refuse)
        current = FileDescriptor(::openat(above, part.c_str(), kFolderFlags));
        if (!current.IsOpen()) return false;
        above = current.Get();
    }
    return true;
}

bool PlaceFile(int from, int to, const std::string& relativePath, std::string& error) {
    error.clear();
    const auto source = FolderWalk::Open(from, relativePath, false, error);
    if (!source) return false;
    struct stat staged {};
    if (::fstatat(source->Fd(), source->Name().c_str(), &staged, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(staged.st_mode)) {
        error = "no file to install at " + relativePath;
        return false;
    }
    const auto target = FolderWalk::Open(to, relativePath, true, error);
    if (!target) return false;
    mode_t mode = staged.st_mode & 07777;
    struct stat existing {};
    if (::fstatat(target->Fd(), target->Name().c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode) || S_ISLNK(existing.st_mode)) {
            error = relativePath + " is a folder or a link in the program folder";
            return false;
        }
        mode = existing.st_mode & 0777;
    }
    if (::fchmodat(source->Fd(), source->Name().c_str(), mode, 0) != 0) {
        error = Reason("cannot prepare", relativePath, errno);
        return false;
    }
    try {
        MoveFileInPlace(source->Fd(), source->Name(), target->Fd(), target->Name(),
                        [&] { return target->StillInPlace(); });
        return true;
    } catch (const std::system_error& failure) {
        error = failure.what();
        return false;
    }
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

namespace {

// r-- gives --x for each of user, group, others.
mode_t WithRunBits(mode_t mode) {
    return (mode & 07777) | ((mode & 0444) >> 2);
}

}  // namespace

bool MakeRunnable(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return false;
    return ::chmod(file.c_str(), WithRunBits(info.st_mode)) == 0;
}

bool MakeRunnable(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    return ::fchmod(fd, WithRunBits(info.st_mode)) == 0;
}

}  // namespace updater
