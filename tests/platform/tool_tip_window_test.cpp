// A tip with timings of its own, on a fake clock: when it shows and goes as
// the mouse rests, moves, presses and leaves; where it stands; its look.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/ToolTipWindow.h"
#include "platform/UiLoop.h"

namespace {

using platform::ToolTipWindow;

// Look does nothing to the tip; it lets time pass and checks the state.
enum class Do { Move, Button, Leave, Look };

// One moment of a scenario: time is moved to atMs, the action is done, and then the tip's
// visibility is compared. The times count from the start of the test and must not decrease within
// a case.
struct Step {
    int atMs;
    Do what;
    bool shown;  // after the step
};

struct TimingCase {
    const char* name;
    std::vector<Step> steps;
};

// googletest finds this operator when it prints the parameter of a failing case, so the report
// shows the name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const TimingCase& c) {
    return out << c.name;
}

class ToolTipWindowTest : public ::testing::Test {
protected:
    // The tests' numbers rest on these delays: a tip shows 1200 ms after the mouse came and goes
    // 1600 ms later. The pointer is global to the process, which is why TearDown puts it back.
    void SetUp() override {
        platform::SetHeadlessPointer({{500, 400}, false});
        tip.SetDelayTime(1200, 1600);
        tip.SetText("http://127.0.0.1:8765");
    }
    void TearDown() override { platform::SetHeadlessPointer({}); }

    // Takes a time since the start of the test, not a step, and advances the clock by the
    // difference: At(1200) after At(1199) adds 1 ms. The loop must run afterwards, or the tip's
    // due timers would not be handled.
    void At(int ms) {
        clock->AdvanceMs(ms - nowMs);
        nowMs = ms;
        loop->RunPending();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>(1'700'000'000);
    platform::ScopedClock scopedClock{clock};
    platform::ScopedUiLoop loop;
    ToolTipWindow tip;
    int nowMs = 0;
};

class TipTiming : public ToolTipWindowTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TipTiming, ShowsAndGoesAsTheMouseDoes) {
    for (const Step& step : GetParam().steps) {
        At(step.atMs);
        if (step.what == Do::Move) tip.RelayMouseMove();
        if (step.what == Do::Button) tip.RelayButton();
        if (step.what == Do::Leave) tip.Pop();
        // The check comes after the action, so a Leave at 1300 has to hide the tip within the same
        // step.
        EXPECT_EQ(tip.IsShown(), step.shown) << "at " << step.atMs << " ms";
    }
}

// With the delays of 1200 and 1600 ms, a tip due at 1200 goes at 2800. A move at 2000 while it
// shows restarts the second span, so it goes at 3600. Before it shows, further moves leave the
// first due time alone. Once the time is up, a move at 3000 brings nothing back; a leave or a
// button starts things over, so a move at 1400 after a leave shows the tip at 2600.
INSTANTIATE_TEST_SUITE_P(
    Mouse, TipTiming,
    ::testing::Values(
        TimingCase{"RestingShowsItAfterTheDelayForTheTimeShown",
                   {{0, Do::Move, false},
                    {1199, Do::Look, false},
                    {1200, Do::Look, true},
                    {2799, Do::Look, true},
                    {2800, Do::Look, false},
                    {3000, Do::Move, false},
                    {6000, Do::Look, false}}},
        TimingCase{"MovesWhileItShowsKeepItUp",
                   {{0, Do::Move, false},
                    {1200, Do::Look, true},
                    {2000, Do::Move, true},
                    {3599, Do::Look, true},
                    {3600, Do::Look, false}}},
        TimingCase{"MovesBeforeItShowsDoNotPutItOff",
                   {{0, Do::Move, false}, {600, Do::Move, false}, {1100, Do::Move, false}, {1200, Do::Look, true}}},
        TimingCase{"ALeaveTakesItAwayAndAReturnWaitsAgain",
                   {{0, Do::Move, false},
                    {1200, Do::Look, true},
                    {1300, Do::Leave, false},
                    {1400, Do::Move, false},
                    {2599, Do::Look, false},
                    {2600, Do::Look, true}}},
        TimingCase{"ALeaveBeforeTheDelayShowsNothing",
                   {{0, Do::Move, false}, {500, Do::Leave, false}, {1300, Do::Look, false}}},
        TimingCase{"AButtonTakesItAwayAndTheNextMoveWaitsAgain",
                   {{0, Do::Move, false},
                    {1200, Do::Look, true},
                    {1300, Do::Button, false},
                    {2600, Do::Look, false},
                    {2700, Do::Move, false},
                    {3900, Do::Look, true}}}),
    [](const ::testing::TestParamInfo<TimingCase>& param) { return std::string(param.param.name); });

TEST_F(ToolTipWindowTest, WithoutATextNothingShows) {
    tip.SetText("");
    tip.RelayMouseMove();
    At(5000);
    EXPECT_FALSE(tip.IsShown());
}

TEST_F(ToolTipWindowTest, StandsBelowThePointerWithinTheWorkArea) {
    tip.RelayMouseMove();
    At(1200);
    ASSERT_TRUE(tip.IsShown());
    const platform::Rect at = tip.GetWindowRect();
    EXPECT_EQ(at.x, 500);
    EXPECT_EQ(at.y, 400 + ToolTipWindow::kBelowPointer);
    EXPECT_EQ(at.width, tip.GetLayeredContent().Width());
    EXPECT_EQ(at.height, tip.GetLayeredContent().Height());

    // In the screen's bottom-right corner it keeps to the screen, above the pointer.
    const platform::Rect area = platform::HeadlessDisplay::kWorkArea;
    // Three pixels from the corner there is no room to the right or below, so the tip is shifted
    // left until it touches the edge and is placed above the pointer.
    platform::SetHeadlessPointer({{area.width - 3, area.height - 3}, false});
    // Without the Pop the move would merely keep the shown tip up where it is. After it the move
    // starts a new delay at 1200, which ends at 2400.
    tip.Pop();
    tip.RelayMouseMove();
    At(2400);
    const platform::Rect corner = tip.GetWindowRect();
    EXPECT_EQ(corner.x + corner.width, area.width);
    EXPECT_LT(corner.y + corner.height, area.height - 3);
}

// White text on the skin's dark tip ground, rounded corners; as large as the text wants.
TEST_F(ToolTipWindowTest, TheSkinsTipLook) {
    const platform::Image shortTip = ToolTipWindow::Draw("计划");
    const platform::Image longTip = ToolTipWindow::Draw("http://127.0.0.1:8765/a/longer/address");
    EXPECT_GT(longTip.Width(), shortTip.Width());
    EXPECT_EQ(longTip.Height(), shortTip.Height()) << "one line";
    // Two pixels in at half height lies left of the text and clear of the rounded corners, so the
    // plain ground is read.
    EXPECT_EQ(shortTip.PixelAt(2, shortTip.Height() / 2), 0xFF1F2933u) << "the ground";
    EXPECT_EQ(shortTip.AlphaAt(0, 0), 0) << "a rounded corner";
    int light = 0;  // the text's pixels, smoothed at their edges
    for (int y = 0; y < shortTip.Height(); ++y) {
        // The ground's lowest byte is 0x33, well under the bound, so the comparison adds 1 for
        // light pixels and 0 for the ground.
        for (int x = 0; x < shortTip.Width(); ++x) light += (shortTip.PixelAt(x, y) & 0xFF) > 0xC0;
    }
    EXPECT_GT(light, 10) << "the text";
}

}  // namespace
