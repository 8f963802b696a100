#include "updater/DownloadTask.h"

#include "platform/Clock.h"

namespace updater {

namespace {

constexpr std::int64_t kSpeedWindowMs = 1000;
constexpr std::int64_t kEarlyEstimateMs = 200;

}  // namespace

DownloadTask::DownloadTask(int id, DownloadTaskParam param)
    : id_(id), param_(std::move(param)), windowStartMs_(platform::CurrentClock().MonotonicMs()) {}

std::uint64_t DownloadTask::ReceivedBytes() const {
    std::lock_guard lock(counterMutex_);
    return received_;
}

// Asked at every tick, so a transfer that stalls shows it.
std::uint64_t DownloadTask::SpeedBytesPerSecond() {
    std::lock_guard lock(counterMutex_);
    UpdateSpeed(platform::CurrentClock().MonotonicMs());
    return speed_;
}

std::vector<char> DownloadTask::TakeReceivedData() {
    std::vector<char> taken;
    std::lock_guard lock(bufferMutex_);
    taken.swap(buffer_);
    return taken;
}

void DownloadTask::Receive(const char* data, std::size_t length, std::int64_t nowMs) {
    {
        std::lock_guard lock(bufferMutex_);
        buffer_.insert(buffer_.end(), data, data + length);
    }
    std::lock_guard lock(counterMutex_);
    received_ += length;
    UpdateSpeed(nowMs);
}

// Over whole windows, so a burst in a few milliseconds cannot show a wild
// figure; the first window gives an early estimate.
void DownloadTask::UpdateSpeed(std::int64_t nowMs) {
    const std::int64_t windowMs = nowMs - windowStartMs_;
    const bool early = speed_ == 0 && windowMs >= kEarlyEstimateMs;
    if (windowMs >= kSpeedWindowMs || early) {
        speed_ = (received_ - windowStartBytes_) * 1000 / static_cast<std::uint64_t>(windowMs);
    }
    if (windowMs >= kSpeedWindowMs) {
        windowStartMs_ = nowMs;
        windowStartBytes_ = received_;
    }
}

}  // namespace updater
