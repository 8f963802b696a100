#pragma once
// Doing things from inside a nested loop, as a user would while a modal
// window is up: Later(fn) runs fn at the next step of whichever loop the UI
// thread runs then (a modal run's, a message box's), or of RunPending.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/UiLoop.h"
#include "platform/Window.h"
#include "tests/common/MessageLog.h"

namespace lexmora_test {

class Actor : public platform::MessageWindow {
public:
    static constexpr unsigned kAct = platform::WM_USER + 900;

    void Later(std::function<void()> fn) {
        steps_.push_back(std::move(fn));
        platform::PostMessage(Handle(), kAct);
    }

    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (msg != kAct || steps_.empty()) return MessageWindow::OnMessage(msg, w, l);
        std::function<void()> step = std::move(steps_.front());
        steps_.pop_front();
        step();
        return 0;
    }

private:
    std::deque<std::function<void()>> steps_;
};

}  // namespace lexmora_test
