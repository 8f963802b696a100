#pragma once
// One HTTP GET of the download kit (DownloadManager.h): what the caller asked
// for, and what the transfer has found out so far. The transfer thread
// fills the counters and the receive buffer, each under its own lock; the
// UI thread reads the counters and empties the buffer under the same locks,
// so no byte is lost or taken twice. Status and content length are set
// before the connected callback and do not change afterwards.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace updater {

struct DownloadTaskParam {
    std::string url;
    // Bytes to skip: asked for with a Range header when not 0.
    std::uint64_t startPosition = 0;
    std::string userAgent;                  // empty: the kit's own
    std::vector<std::string> extraHeaders;  // "Name: value" each
    // The most body bytes taken: a reply that promises or sends more ends
    // with a read error as soon as it passes them. None: no limit.
    std::optional<std::uint64_t> maxBytes;
};

class DownloadTask {
public:
    DownloadTask(int id, DownloadTaskParam param);
    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;

    int Id() const { return id_; }
    const DownloadTaskParam& Param() const { return param_; }
    std::uint64_t StartPosition() const { return param_.startPosition; }

    // The reply's HTTP status; 0 when no reply came.
    long Status() const { return status_; }
    // The reply's Content-Length; 0 when it gave none.
    std::uint64_t ContentLength() const { return contentLength_; }
    // True once the receive step ended without a read error.
    bool ReadWithoutError() const { return readWithoutError_; }

    std::uint64_t ReceivedBytes() const;
    // Bytes per second over the last window of about a second, as of now
    // (CurrentClock's monotonic time): 0 once a whole window passed without
    // a byte, however fast the bytes came before.
    std::uint64_t SpeedBytesPerSecond();

    // The bytes received since the last call, in order; the buffer is left empty.
    std::vector<char> TakeReceivedData();

    // --- for the transfer thread ---
    void NoteReply(long status, std::uint64_t contentLength) {
        status_ = status;
        contentLength_ = contentLength;
    }
    void NoteReadEnded(bool withoutError) { readWithoutError_ = withoutError; }
    // Appends to the buffer and counts the bytes; nowMs on CurrentClock's monotonic time.
    void Receive(const char* data, std::size_t length, std::int64_t nowMs);
    void Cancel() { cancelled_ = true; }
    bool IsCancelled() const { return cancelled_; }

private:
    const int id_;
    const DownloadTaskParam param_;
    std::atomic<long> status_{0};
    std::atomic<std::uint64_t> contentLength_{0};
    std::atomic<bool> readWithoutError_{false};
    std::atomic<bool> cancelled_{false};

    mutable std::mutex counterMutex_;
    std::uint64_t received_ = 0;
    std::uint64_t speed_ = 0;
    std::int64_t windowStartMs_ = 0;  // the speed is measured over windows of about a second
    std::uint64_t windowStartBytes_ = 0;
    void UpdateSpeed(std::int64_t nowMs);  // under the counter lock

    std::mutex bufferMutex_;
    std::vector<char> buffer_;
};

}  // namespace updater
