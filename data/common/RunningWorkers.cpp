#include "data/common/RunningWorkers.h"

#include "platform/UiLoop.h"

void RunningWorkers::Ended() {
    --running_;
    // The window thread may be waiting for the last one.
    if (const auto loop = platform::UiLoop::Active()) loop->Wake();
}

void RunningWorkers::WaitKeepingTheUiLoop() const {
    const auto loop = platform::UiLoop::Active();
    if (loop && loop->IsUiThread()) loop->RunUntil([this] { return None(); });
}
