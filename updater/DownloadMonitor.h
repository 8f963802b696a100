#pragma once
// The progress timer of the current download: every 500 ms of the UI loop's
// clock it posts WM_DOWNLOAD_PROGRESS with its task id to the dialog, which
// then collects the received bytes and refreshes the display. It remembers
// when it was made, for the elapsed time. Deleting it stops the ticks.
// UI thread only.

#include <cstdint>

#include "platform/Window.h"

namespace updater {

// wParam = task id, lParam = 0.
inline constexpr unsigned WM_DOWNLOAD_PROGRESS = 0x8100;

class CDownloadMonitor final : public platform::MessageWindow {
public:
    static constexpr unsigned kIntervalMs = 500;

    CDownloadMonitor(platform::HWND dialog, int taskId);
    ~CDownloadMonitor() override;

    int TaskId() const { return taskId_; }
    // CurrentClock()'s monotonic milliseconds at construction.
    std::int64_t StartMs() const { return startMs_; }

    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

private:
    void OnTimerNotify();

    const platform::HWND dialog_;
    const int taskId_;
    const std::int64_t startMs_;
};

}  // namespace updater
