#include "updater/DownloadTask.h"

namespace updater {

namespace {

constexpr std::int64_t kSpeedWindowMs = 1000;
constexpr std::int64_t kEarlyEstimateMs = 200;

}  // namespace

std::uint64_t DownloadTask::ReceivedBytes() const {
    std::lock_guard lock(counterMutex_);
    return received_;
}

std::uint64_t DownloadTask::SpeedBytesPerSecond() const {
    std::lock_guard lock(counterMutex_);
    return speed_;
}

std::vector<char> DownloadTask::TakeReceivedData() {
    std::vector<char> taken;
    std::lock_guard lock(bufferMutex_);
    taken.swap(buffer_);
    return taken;
}

void DownloadTask::Receive(const char* data, std::size_t length, std::int64_t elapsedMs) {
    {
        std::lock_guard lock(bufferMutex_);
        buffer_.insert(buffer_.end(), data, data + length);
    }
    std::lock_guard lock(counterMutex_);
    received_ += length;
    // Over whole windows, so a burst in a few milliseconds cannot show a
    // wild figure; the first window gives an early estimate.
    const std::int64_t windowMs = elapsedMs - windowStartMs_;
    const bool early = speed_ == 0 && windowMs >= kEarlyEstimateMs;
    if (windowMs >= kSpeedWindowMs || early) {
        speed_ = (received_ - windowStartBytes_) * 1000 / static_cast<std::uint64_t>(windowMs);
    }
    if (windowMs >= kSpeedWindowMs) {
        windowStartMs_ = elapsedMs;
        windowStartBytes_ = received_;
    }
}

}  // namespace updater
