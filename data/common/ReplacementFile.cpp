/*
 * Replaces files so that readers meet either the old content or the complete new one. New bytes go
 * into a temporary file in the target's folder, are synced and closed, and are then renamed over
 * the target; an object destroyed without a commit removes its temporary file. Moving a file tries
 * a plain rename first and falls back to such a copy across file systems. Work goes through open
 * folder descriptors, so a folder renamed meanwhile is still the one used.
 */
#include "data/common/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "data/common/FileDescriptor.h"

namespace {

// errno of a failed call, or EIO when the call left none.
int LastErrno() {
    // Callers set errno to 0 before the call, so that a failure which sets none, such as a write
    // that takes nothing, is not reported with a stale code.
    return errno != 0 ? errno : EIO;
}

std::system_error Failure(const std::string& what) {
    return std::system_error(LastErrno(), std::generic_category(), what);
}

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name such as "a.db" has no parent path and lies in the current folder.
    return folder.empty() ? "." : folder;
}

std::string NameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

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

}  // namespace

// The result is dropped: the rename or removal has already taken effect when this is called, and a
// failure could not undo it.
void SyncFolder(int folder) {
    (void)SyncFile(folder);
}

// Returns 0 or an errno value; EEXIST means that the target name is taken.
int RenameNoReplace(int from, const std::string& fromName, int to, const std::string& toName) noexcept {
    if (::renameat2(from, fromName.c_str(), to, toName.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // EINVAL comes from a file system without RENAME_NOREPLACE, ENOSYS from a kernel without
    // renameat2. A hard link serves then, as linkat also refuses an existing name.
    if (error != EINVAL && error != ENOSYS) return error;
    if (::linkat(from, fromName.c_str(), to, toName.c_str(), 0) != 0) return errno;
    ::unlinkat(from, fromName.c_str(), 0);  // both names are the same file now: nothing can be lost
    return 0;
}

ReplacementFile::ReplacementFile(std::string target, mode_t mode) : target_(std::move(target)), name_(NameOf(target_)) {
    errno = 0;
    folder_ = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) throw Failure("cannot create a file beside " + target_);
    Create(mode);
}

// Duplicates the descriptor, so the caller may close its own. Members are initialised in
// declaration order, and target_ must precede name_, which takes the string away by move.
ReplacementFile::ReplacementFile(int folder, std::string name)
    : target_(name), folder_(CopyOfDescriptor(folder)), name_(std::move(name)) {
    Create(0666);
}

void ReplacementFile::Create(mode_t mode) {
    static std::atomic<unsigned> counter{0};
    // The process id and a counter make a clash rare; O_EXCL makes it harmless.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        // The counter is shared by all objects of the process, so threads get different names, for
        // example "a.db.tmp-812-3". Lying in the target's folder keeps the later rename within one
        // file system.
        temporaryName_ = name_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        errno = 0;
        fd_ = ::openat(folder_, temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        // Only a name clash is worth another attempt; a full disk or a missing permission would
        // fail again.
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        // The error is captured before close can change errno. The folder is closed here because a
        // constructor that throws never reaches the destructor.
        const std::system_error failure = Failure("cannot create a file beside " + target_);
        ::close(folder_);
        throw failure;
    }
    temporaryPath_ = (std::filesystem::path(target_).parent_path() / temporaryName_).string();
}

ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0) ::close(fd_);
    // Also clears up after a failed write, sync or rename, and after CommitNoReplace found the
    // name taken.
    if (!committed_) ::unlinkat(folder_, temporaryName_.c_str(), 0);
    ::close(folder_);
}

void ReplacementFile::Write(const void* data, std::size_t size) {
    errno = 0;
    if (!WriteAll(fd_, data, size)) throw Failure("cannot write " + target_);
}

// Copies from the source's current offset to its end, in blocks of 65536 bytes; the source stays
// open and belongs to the caller.
void ReplacementFile::CopyFrom(int source) {
    std::vector<char> block(1 << 16);
    for (;;) {
        errno = 0;
        const ssize_t read = ::read(source, block.data(), block.size());
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) throw Failure("cannot read the bytes for " + target_);
        if (read == 0) return;
        Write(block.data(), static_cast<std::size_t>(read));
    }
}

// The bytes are made durable before the rename, and the rename after it, so
// that a crash leaves either the old file or the whole new one.
void ReplacementFile::Finish() {
    errno = 0;
    if (!SyncFile(fd_)) throw Failure("cannot sync " + target_);
    // Cleared before the close, so that the destructor does not close the number a second time if
    // the close fails and throws.
    const int fd = fd_;
    fd_ = -1;
    errno = 0;
    if (::close(fd) != 0) throw Failure("cannot write " + target_);
}

void ReplacementFile::Commit() {
    Finish();
    errno = 0;
    if (::renameat(folder_, temporaryName_.c_str(), folder_, name_.c_str()) != 0) {
        throw Failure("cannot replace " + target_);
    }
    // Set only after the rename, since the temporary name no longer exists from then on and the
    // destructor must leave it alone.
    committed_ = true;
    SyncFolder(folder_);
}

bool ReplacementFile::CommitNoReplace() {
    Finish();
    const int error = RenameNoReplace(folder_, temporaryName_, folder_, name_);
    // The existing file is untouched. Finish has closed the temporary file, so this object cannot
    // be written or committed again.
    if (error == EEXIST) return false;
    if (error != 0) throw std::system_error(error, std::generic_category(), "cannot put " + target_ + " in place");
    committed_ = true;
    SyncFolder(folder_);
    return true;
}

// placeStillValid may be empty; otherwise it is asked just before each attempt to put the file in
// place, and false stops the move with ENOENT while the source is still there.
void MoveFileInPlace(int from, const std::string& fromName, int to, const std::string& toName,
                     const std::function<bool()>& placeStillValid) {
    auto checkPlace = [&] {
        if (placeStillValid && !placeStillValid()) {
            throw std::system_error(ENOENT, std::generic_category(), "the place of " + toName + " has moved");
        }
    };
    errno = 0;
    // O_NOFOLLOW makes a symbolic link fail here, so the link's target is not moved or copied by
    // mistake.
    FileDescriptor file(::openat(from, fromName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0) throw Failure("cannot open " + fromName);
    if (!S_ISREG(info.st_mode)) throw std::system_error(EINVAL, std::generic_category(), fromName + " is no file");
    errno = 0;
    // The source may have been written without a sync; a rename that reached the disk before its
    // bytes could leave a damaged target after a crash.
    if (!SyncFile(file.Get())) throw Failure("cannot sync " + fromName);
    checkPlace();
    if (::renameat(from, fromName.c_str(), to, toName.c_str()) == 0) {
        SyncFolder(to);
        return;
    }
    // EXDEV means that the two folders lie on different file systems, where no rename is possible.
    if (errno != EXDEV) throw Failure("cannot put " + fromName + " in place of " + toName);
    // The copy starts with mode 0666 less the umask, so the source's permissions are set on it;
    // the mask drops the file type bits, and 0100644 becomes 0644.
    ReplacementFile copy(to, toName);
    ::fchmod(copy.Fd(), info.st_mode & 07777);
    copy.CopyFrom(file.Get());
    // Asked again because the copying may have taken long. The source is removed only after the
    // commit, so a failure up to there loses nothing.
    checkPlace();
    copy.Commit();
    ::unlinkat(from, fromName.c_str(), 0);
    SyncFolder(from);
}

void MoveFileInPlace(const std::string& from, const std::string& to) {
    // Each descriptor has an owner at once, so the first folder is closed if opening the second
    // throws.
    FileDescriptor fromFolder(OpenFolder(FolderOf(from)));
    FileDescriptor toFolder(OpenFolder(FolderOf(to)));
    MoveFileInPlace(fromFolder.Get(), NameOf(from), toFolder.Get(), NameOf(to));
}
