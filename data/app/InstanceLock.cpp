#include "data/app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "data/common/ErrorReport.h"

namespace {

constexpr const char* kFunc = "InstanceLock::Acquire";
constexpr auto kRetryStep = std::chrono::milliseconds(50);

}  // namespace

InstanceLock::Result InstanceLock::Acquire(const std::string& dataDir, std::chrono::milliseconds wait) {
    Release();
    std::error_code error;
    std::filesystem::create_directories(dataDir, error);
    const std::string path = (std::filesystem::path(dataDir) / kFileName).string();
    // Close-on-exec: a program started from here must not keep the folder locked.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        ReportError(kFunc, "the lock file cannot be opened: " + std::string(std::strerror(errno)));
        return Result::Failed;
    }
    // Real time, not the program's clock: this waits for another process.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            dataDir_ = dataDir;
            return Result::Acquired;
        }
        const int reason = errno;
        if (reason != EWOULDBLOCK && reason != EINTR) {
            ::close(fd);
            ReportError(kFunc, "the lock file cannot be locked: " + std::string(std::strerror(reason)));
            return Result::Failed;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(kRetryStep);
    }
    ::close(fd);
    return Result::HeldByOther;
}

InstanceLock::~InstanceLock() {
    Release();
}

bool InstanceLock::AnswerActivation(ActivationListener::OnActivate onActivate) {
    if (!IsHeld()) return false;
    activation_.reset();
    activation_ = std::make_unique<ActivationListener>(dataDir_, std::move(onActivate));
    return activation_->IsListening();
}

// The socket goes while the lock is still held, so no later copy's socket is removed.
void InstanceLock::Release() {
    activation_.reset();
    if (fd_ < 0) return;
    ::close(fd_);  // closing the file drops the lock
    fd_ = -1;
}
