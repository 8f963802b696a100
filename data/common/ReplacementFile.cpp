#include "data/common/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "data/common/FileDescriptor.h"

namespace {

// errno of a failed call, or EIO when the call left none.
int LastErrno() { return errno != 0 ? errno : EIO; }

std::system_error Failure(const std::string& what) {
    return std::system_error(LastErrno(), std::generic_category(), what);
}

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

int OpenFolder(const std::string& path) {
    errno = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw Failure("cannot open the folder " + path);
    return fd;
}

int CopyOfDescriptor(int fd) {
    errno = 0;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) throw Failure("cannot keep the folder open");
    return copy;
}

// A folder that cannot be synced (some file systems do not offer it) still
// holds the renamed entry: the file's own bytes were synced before.
void SyncFolder(int folder) { (void)SyncFile(folder); }

void CopyBytes(int in, int out, const std::string& what) {
    std::vector<char> block(1 << 16);
    for (;;) {
        errno = 0;
        const ssize_t read = ::read(in, block.data(), block.size());
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) throw Failure("cannot read " + what);
        if (read == 0) return;
        errno = 0;
        if (!WriteAll(out, block.data(), static_cast<std::size_t>(read))) throw Failure("cannot write " + what);
    }
}

}  // namespace

ReplacementFile::ReplacementFile(std::string target) : target_(std::move(target)), name_(NameOf(target_)) {
    errno = 0;
    folder_ = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) throw Failure("cannot create a file beside " + target_);
    Create();
}

ReplacementFile::ReplacementFile(int folder, std::string name)
    : target_(name), folder_(CopyOfDescriptor(folder)), name_(std::move(name)) {
    Create();
}

void ReplacementFile::Create() {
    static std::atomic<unsigned> counter{0};
    // The process id and a counter make a clash rare; O_EXCL makes it harmless.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporaryName_ = name_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        errno = 0;
        fd_ = ::openat(folder_, temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const std::system_error failure = Failure("cannot create a file beside " + target_);
        ::close(folder_);
        throw failure;
    }
    temporaryPath_ = (std::filesystem::path(target_).parent_path() / temporaryName_).string();
}

ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlinkat(folder_, temporaryName_.c_str(), 0);
    ::close(folder_);
}

void ReplacementFile::Write(const void* data, std::size_t size) {
    errno = 0;
    if (!WriteAll(fd_, data, size)) throw Failure("cannot write " + target_);
}

// The bytes are made durable before the rename, and the rename after it, so
// that a crash leaves either the old file or the whole new one.
void ReplacementFile::Commit() {
    errno = 0;
    if (!SyncFile(fd_)) throw Failure("cannot sync " + target_);
    const int fd = fd_;
    fd_ = -1;
    errno = 0;
    if (::close(fd) != 0) throw Failure("cannot write " + target_);
    errno = 0;
    if (::renameat(folder_, temporaryName_.c_str(), folder_, name_.c_str()) != 0) {
        throw Failure("cannot replace " + target_);
    }
    committed_ = true;
    SyncFolder(folder_);
}

void MoveFileInPlace(int from, const std::string& fromName, int to, const std::string& toName,
                     const std::function<bool()>& placeStillValid) {
    auto checkPlace = [&] {
        if (placeStillValid && !placeStillValid()) {
            throw std::system_error(ENOENT, std::generic_category(), "the place of " + toName + " has moved");
        }
    };
    errno = 0;
    FileDescriptor file(::openat(from, fromName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0) throw Failure("cannot open " + fromName);
    if (!S_ISREG(info.st_mode)) throw std::system_error(EINVAL, std::generic_category(), fromName + " is no file");
    errno = 0;
    if (!SyncFile(file.Get())) throw Failure("cannot sync " + fromName);
    checkPlace();
    if (::renameat(from, fromName.c_str(), to, toName.c_str()) == 0) {
        SyncFolder(to);
        return;
    }
    if (errno != EXDEV) throw Failure("cannot put " + fromName + " in place of " + toName);
    ReplacementFile copy(to, toName);
    ::fchmod(copy.Fd(), info.st_mode & 07777);
    CopyBytes(file.Get(), copy.Fd(), fromName);
    checkPlace();
    copy.Commit();
    ::unlinkat(from, fromName.c_str(), 0);
    SyncFolder(from);
}

void MoveFileInPlace(const std::string& from, const std::string& to) {
    FileDescriptor fromFolder(OpenFolder(FolderOf(from)));
    FileDescriptor toFolder(OpenFolder(FolderOf(to)));
    MoveFileInPlace(fromFolder.Get(), NameOf(from), toFolder.Get(), NameOf(to));
}
