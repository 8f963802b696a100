#include "updater/DownloadMonitor.h"

#include "platform/Clock.h"
#include "platform/UiLoop.h"

namespace updater {

namespace {

constexpr unsigned kTimerId = 1;

}  // namespace

CDownloadMonitor::CDownloadMonitor(platform::HWND dialog, int taskId)
    : dialog_(dialog), taskId_(taskId), startMs_(platform::CurrentClock().MonotonicMs()) {
    platform::SetTimer(Handle(), kTimerId, kIntervalMs);
}

CDownloadMonitor::~CDownloadMonitor() {
    platform::KillTimer(Handle(), kTimerId);
}

platform::LRESULT CDownloadMonitor::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param&) {
    if (msg == platform::WM_TIMER && wParam.Int() == kTimerId) OnTimerNotify();
    return 0;
}

void CDownloadMonitor::OnTimerNotify() {
    platform::PostMessage(dialog_, WM_DOWNLOAD_PROGRESS, taskId_, 0);
}

}  // namespace updater
