#pragma once
// Runs a test's steps inside the loop that is running when they come due:
// posted before a modal run starts, they run inside that run.

#include <deque>
#include <functional>
#include <utility>

#include "platform/UiLoop.h"
#include "platform/Window.h"

namespace testsupport {

class LoopScript : public platform::MessageWindow {
public:
    static constexpr unsigned kRun = platform::WM_USER + 977;

    // The steps run once the loop gets to this post.
    void Post(std::function<void()> steps) {
        pending_.push_back(std::move(steps));
        platform::PostMessage(Handle(), kRun);
    }

    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (msg != kRun || pending_.empty()) return MessageWindow::OnMessage(msg, w, l);
        std::function<void()> steps = std::move(pending_.front());
        pending_.pop_front();
        steps();
        return 0;
    }

private:
    std::deque<std::function<void()>> pending_;
};

}  // namespace testsupport
