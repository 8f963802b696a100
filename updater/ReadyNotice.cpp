#include "updater/ReadyNotice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "data/app/SystemInfo.h"

namespace updater {

namespace {

// The descriptor the text names, when it is a pipe's: nothing else is
// written to, whatever the environment says.
int PipeNamed(const char* text) {
    if (!text || !*text) return -1;
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 1024) return -1;
    struct stat info {};
    if (::fstat(static_cast<int>(fd), &info) != 0 || !S_ISFIFO(info.st_mode)) return -1;
    return static_cast<int>(fd);
}

}  // namespace

ReadyNotice ReadyNotice::FromEnvironment() {
    const int fd = PipeNamed(std::getenv(kReadyDescriptorVariable));
    ::unsetenv(kReadyDescriptorVariable);
    if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return ReadyNotice(fd);
}

ReadyNotice::~ReadyNotice() {
    if (fd_ >= 0) ::close(fd_);
}

void ReadyNotice::Send() {
    if (fd_ < 0) return;
    const char ready = '1';
    (void)!::write(fd_, &ready, 1);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace updater
