#include "data/common/ReplacementFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "data/common/FileDescriptor.h"

namespace {

// errno of a failed call, or EIO when the call left none.
int LastErrno() { return errno != 0 ? errno : EIO; }

std::system_error Failure(const std::string& what) {
    return std::system_error(LastErrno(), std::generic_category(), what);
}

}  // namespace

ReplacementFile::ReplacementFile(std::string target) : target_(std::move(target)) {
    static std::atomic<unsigned> counter{0};
    // The process id and a counter make a clash rare; O_EXCL makes it harmless.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        path_ = target_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        errno = 0;
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) throw Failure("cannot create a file beside " + target_);
}

ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
}

void ReplacementFile::Write(const void* data, std::size_t size) {
    errno = 0;
    if (!WriteAll(fd_, data, size)) throw Failure("cannot write " + target_);
}

// The bytes are made durable before the rename, so that a crash leaves
// either the old file or the whole new one.
void ReplacementFile::Commit() {
    errno = 0;
    if (::fsync(fd_) != 0) throw Failure("cannot sync " + target_);
    const int fd = fd_;
    fd_ = -1;
    errno = 0;
    if (::close(fd) != 0) throw Failure("cannot write " + target_);
    errno = 0;
    if (std::rename(path_.c_str(), target_.c_str()) != 0) throw Failure("cannot replace " + target_);
    committed_ = true;
}
