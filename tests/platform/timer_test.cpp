/*
 * Drives the loop's window timers with a fake clock, so that a minute passes without waiting for
 * it. Advance moves the clock and then runs the loop once, and the window notes the id of each
 * WM_TIMER it gets. Timers fire when the loop looks at the clock, so moving the clock alone
 * delivers nothing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/UiLoop.h"

namespace {

using namespace std::chrono_literals;
using platform::LRESULT;
using platform::Param;

class TimerWindow : public platform::MessageWindow {
public:
    LRESULT OnMessage(unsigned msg, const Param& w, const Param&) override {
        if (msg == platform::WM_TIMER) ids.push_back(static_cast<unsigned>(w.Int()));
        return 0;
    }
    std::vector<unsigned> ids;
};

class TimerTest : public ::testing::Test {
protected:
    void Advance(std::int64_t ms) {
        clock_->AdvanceMs(ms);
        loop_->RunPending();
    }

    std::shared_ptr<platform::FakeClock> clock_ = std::make_shared<platform::FakeClock>(1'700'000'000);
    platform::ScopedClock scopedClock_{clock_};
    platform::ScopedUiLoop loop_;
    TimerWindow window_;
};

TEST_F(TimerTest, FiresEachIntervalOfTheClockUntilKilled) {
    ASSERT_TRUE(loop_->SetTimer(window_.Handle(), 7, 1000));
    Advance(999);
    EXPECT_TRUE(window_.ids.empty());
    Advance(1);
    EXPECT_EQ(window_.ids, std::vector<unsigned>{7});
    Advance(1000);
    EXPECT_EQ(window_.ids.size(), 2u);

    EXPECT_TRUE(loop_->KillTimer(window_.Handle(), 7));
    Advance(5000);
    EXPECT_EQ(window_.ids.size(), 2u);
    EXPECT_FALSE(loop_->KillTimer(window_.Handle(), 7));
}

TEST_F(TimerTest, ALoopThatLookedLateGetsOneTimerMessageNotABurst) {
    loop_->SetTimer(window_.Handle(), 1, 100);
    // Ten intervals have passed at 1050, yet one message comes. The next is due a full interval
    // after this look, at 1150, so 1149 still gives nothing.
    Advance(1050);
    EXPECT_EQ(window_.ids.size(), 1u);
    Advance(99);
    EXPECT_EQ(window_.ids.size(), 1u);
    Advance(1);
    EXPECT_EQ(window_.ids.size(), 2u);
}

TEST_F(TimerTest, TimersOfOneWindowRunSideBySideAndSettingAgainRestarts) {
    loop_->SetTimer(window_.Handle(), 1, 300);
    loop_->SetTimer(window_.Handle(), 2, 500);
    Advance(300);
    loop_->SetTimer(window_.Handle(), 2, 500);  // restarts from now
    Advance(200);
    // The clock is at 800 now. Timer 1 fired at 300 and is due again since 600; timer 2, restarted
    // at 300, is due at 800. Without the restart it would have fired at 500, giving 1, 2, 1.
    Advance(300);
    EXPECT_EQ(window_.ids, (std::vector<unsigned>{1, 1, 2}));
}

TEST_F(TimerTest, ATimerDiesWithItsWindow) {
    {
        TimerWindow shortLived;
        loop_->SetTimer(shortLived.Handle(), 3, 100);
    }
    Advance(500);
    EXPECT_TRUE(window_.ids.empty());
    EXPECT_FALSE(loop_->SetTimer(0, 1, 100));
}

TEST_F(TimerTest, AWaitingLoopNoticesTheFakeClockMove) {
    loop_->SetTimer(window_.Handle(), 9, 60'000);
    std::jthread mover([&] {
        std::this_thread::sleep_for(30ms);
        clock_->AdvanceMs(60'000);  // no Wake: the loop has to look again by itself
    });
    // The 5 s limit is real time, while the timer's 60 s pass on the fake clock in one jump.
    EXPECT_TRUE(loop_->RunUntil([&] { return !window_.ids.empty(); }, 5s));
}

}  // namespace
