#pragma once
// The transfer of one download task on libcurl, run on the task's own
// thread: one GET, no redirect followed, no proxy, http and https only.
// A connect that fails or a server that never answers ends with status 0;
// a transfer that moves no byte for the transfer time-out of the settings
// ends with a read error, so nothing waits for ever; so does one that
// promises or sends more than the task's most bytes, at once. A cancelled
// task stops at curl's next callback.

#include <functional>

#include "updater/DownloadTask.h"

namespace updater {

struct TransferEvents {
    // The reply's status line and headers are in (status filled in), or no
    // reply came (status 0). Called once, on the transfer thread.
    std::function<void()> connected;
    // The receive step ended; the last byte is in the buffer. Called once,
    // after connected, and only when a reply came.
    std::function<void()> finished;
};

void RunTransfer(DownloadTask& task, const TransferEvents& events);

// True for an address that names an http(s) server ("the system's URL test").
bool IsValidDownloadUrl(const std::string& url);

}  // namespace updater
