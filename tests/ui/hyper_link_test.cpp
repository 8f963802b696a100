// The link control: its look in each state, its size, and which mouse
// sequences are a click (the notice to the notify window, WM_COMMAND to
// the host).

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/InputMessages.h"
#include "platform/ToolTipWindow.h"
#include "platform/UiLoop.h"
#include "tests/ui/drawn_host_fixture.h"
#include "ui/HyperLink.h"

namespace {

using lexmora_test::ControlHostWindow;
using platform::WM_LBUTTONDOWN;
using platform::WM_LBUTTONUP;
using platform::WM_MOUSELEAVE;
using platform::WM_MOUSEMOVE;

// Drives a link control through a host window and checks its look, its size, what it sends and how
// it behaves over time. Mouse messages go to the host, which hands them to its controls, and looks
// are judged by counting pixels in the host's painted image. A click can reach two receivers: the
// notify window gets kNotice and the host gets WM_COMMAND. Two parameterized suites run tables of
// mouse sequences and of pointer positions after a leave. The timing tests add a fake clock and a
// headless pointer, and the pointer has to be placed before the clock moves.
constexpr ui::COLORREF kNormal = 0x975A28;
constexpr ui::COLORREF kHover = 0xCC6600;
constexpr ui::COLORREF kGround = ui::kPlanGround;
constexpr int kId = 1019;
// Far enough from the host's left edge for a press beside the link that still hits the host: -40
// from the link is 80 in the host.
constexpr int kAtX = 120;
constexpr int kAtY = 3;
// The notice the link is asked to send; any id of its user's.
constexpr unsigned kNotice = platform::WM_USER + 8;

class NotifyWindow : public platform::MessageWindow {
public:
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (msg == kNotice) notices.push_back({w.Int(), l.Int()});
        return 0;
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> notices;
};

class HyperLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.controls.Add(link);
        link.SetDlgCtrlID(kId);
        // Only the place lasts. The 10 by 10 size gives way to the size of the text, which the
        // first test checks as the text's width and height plus 3.
        link.MoveWindow({kAtX, kAtY, 10, 10});
        link.SetLinkText("创建计划");
        link.SetToolTipText("http://127.0.0.1:8765");
        link.SetNotifyWnd(notify.Handle(), kNotice);
        // The third colour is the pressed one. It equals the hover colour here, so a test that has
        // to tell the two apart sets its own.
        link.SetColors(kNormal, kHover, kHover, kGround);
        link.SetMultiline(true);
    }

    // Takes a point relative to the link's corner: 3, 3 becomes 123, 6 in the host. Negative
    // values lie left of or above the link.
    void Mouse(unsigned msg, int x, int y) { host.Mouse(msg, kAtX + x, kAtY + y); }

    // How many pixels of the underline row of line i show the colour.
    int UnderlinePixels(int line, ui::COLORREF colour) const {
        const int height = platform::MeasureText("Ag国", CHyperLink::Font()).height;
        const platform::Rect r = link.GetWindowRect();
        // The lines stand as a block centred in the control's height, each taking the text height
        // h plus 2. Two lines in a control 2 * (h + 2) + 2 high start at 1 and at h + 3. The
        // underline is the row directly below the text, at top + h.
        const int top = (r.height - static_cast<int>(link.Lines().size()) * (height + 2)) / 2 + line * (height + 2);
        int n = 0;
        // The comparison counts as 0 or 1. The host's image holds ARGB values, so the colour is
        // converted before comparing.
        for (int x = r.x; x < r.x + r.width; ++x) n += host.PixelAt(x, r.y + top + height) == ui::ArgbOf(colour);
        return n;
    }

    // Pixels of the control in exactly this colour.
    int PixelsOf(ui::COLORREF colour) const {
        const platform::Rect r = link.GetWindowRect();
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) n += host.PixelAt(x, y) == ui::ArgbOf(colour);
        }
        return n;
    }

    // Declared first, so the loop exists before the windows and goes last. The link, declared
    // after the host, is destroyed before it.
    platform::ScopedUiLoop loop;
    ControlHostWindow host{202, 60};
    NotifyWindow notify;
    CHyperLink link;
};

TEST_F(HyperLinkTest, TakesTheSizeOfItsTextAtItsPlace) {
    const platform::TextSize text = platform::MeasureText("创建计划", CHyperLink::Font());
    const platform::Rect r = link.GetWindowRect();
    EXPECT_EQ(r.x, kAtX);
    EXPECT_EQ(r.y, kAtY);
    EXPECT_EQ(r.width, text.width + 3);
    EXPECT_EQ(r.height, text.height + 3);
    // The tip is the link's own, with the tip text; the host shows none for it.
    EXPECT_EQ(link.ToolTip().Text(), "http://127.0.0.1:8765");
    EXPECT_EQ(host.ToolTipAt({r.x + 1, r.y + 1}), std::nullopt);
}

TEST_F(HyperLinkTest, UnderlinedInTheHoverColourOnlyWhileTheMouseIsOverIt) {
    EXPECT_EQ(UnderlinePixels(0, kHover), 0);
    // Either kind of pixel is enough: text in exactly the normal colour, or plain ground in the
    // row where the underline would be.
    EXPECT_GT(PixelsOf(kNormal) + UnderlinePixels(0, kGround), 0);
    Mouse(WM_MOUSEMOVE, 2, 2);
    EXPECT_TRUE(link.IsHovering());
    const int width = platform::MeasureText("创建计划", CHyperLink::Font()).width;
    // The underline is as wide as the text and leaves out the 3 extra pixels of the control.
    EXPECT_EQ(UnderlinePixels(0, kHover), width);
    EXPECT_EQ(PixelsOf(kNormal), 0);
    EXPECT_EQ(host.GetCursor(), platform::Cursor::Hand);
    host.Leave();
    EXPECT_FALSE(link.IsHovering());
    EXPECT_EQ(UnderlinePixels(0, kHover), 0);
    EXPECT_EQ(host.GetCursor(), platform::Cursor::Default);
}

TEST_F(HyperLinkTest, TwoLinesMakeTheControlTwoLinesHighEachUnderlinedWhileHovered) {
    // The newline at the end adds no empty third line.
    link.SetLinkText("修改\n计划\n");
    const int height = platform::MeasureText("Ag国", CHyperLink::Font()).height;
    ASSERT_EQ(link.Lines(), (std::vector<std::string>{"修改", "计划"}));
    EXPECT_EQ(link.GetWindowRect().height, 2 * (height + 2) + 2);
    Mouse(WM_MOUSEMOVE, 2, 2);
    EXPECT_GT(UnderlinePixels(0, kHover), 10);
    EXPECT_GT(UnderlinePixels(1, kHover), 10);
}

TEST_F(HyperLinkTest, WithoutLinkTextTheWindowTextShows) {
    // No link text at all, as opposed to an empty one, makes the link fall back to its window
    // text; the size follows that text too.
    link.SetLinkText(std::nullopt);
    link.SetWindowText("plan");
    EXPECT_EQ(link.ShownText(), "plan");
    EXPECT_EQ(link.GetWindowRect().width, platform::MeasureText("plan", CHyperLink::Font()).width + 3);
}

struct MouseStep {
    unsigned msg;
    int x;
    int y;
};

struct ClickCase {
    const char* name;
    bool tip;  // a tip text set
    bool enabled;
    std::vector<MouseStep> steps;
    int notices;   // the notice to the notify window
    int commands;  // WM_COMMAND to the host
};

// GoogleTest prints the parameter of a failing case with this operator, so a failure shows the
// case's name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ClickCase& c) {
    return out << c.name;
}

class LinkClickTest : public HyperLinkTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(LinkClickTest, WhatASequenceSends) {
    const ClickCase& c = GetParam();
    // The notice depends on the tip: without a tip text a click still sends WM_COMMAND to the
    // host, but nothing to the notify window.
    if (!c.tip) link.SetToolTipText(std::nullopt);
    link.EnableWindow(c.enabled);
    for (const MouseStep& step : c.steps) Mouse(step.msg, step.x, step.y);
    EXPECT_EQ(static_cast<int>(notify.notices.size()), c.notices);
    for (const auto& [w, l] : notify.notices) {
        EXPECT_EQ(w, 0);
        EXPECT_EQ(l, 0);
    }
    ASSERT_EQ(static_cast<int>(host.commands.size()), c.commands);
    for (const auto& command : host.commands) {
        EXPECT_EQ(command.wParam, kId);
        // The command's lParam is the handle of the host itself, where the sender's handle might
        // be expected.
        EXPECT_EQ(command.lParam, static_cast<std::int64_t>(host.Handle()));
    }
    // However the sequence ended, no press may be left over that a later release could complete.
    EXPECT_FALSE(link.IsPressed());
}

// A click needs both the press and the release on the link, though not at the same point. A leave
// in between does not cancel the press, so coming back and releasing still counts. The case names
// become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequences, LinkClickTest,
    ::testing::Values(
        ClickCase{"AClick", true, true, {{WM_MOUSEMOVE, 3, 3}, {WM_LBUTTONDOWN, 3, 3}, {WM_LBUTTONUP, 4, 4}}, 1, 1},
        ClickCase{"AClickWithoutATip", false, true, {{WM_LBUTTONDOWN, 3, 3}, {WM_LBUTTONUP, 3, 3}}, 0, 1},
        ClickCase{"PressOnMoveOffRelease",
                  true,
                  true,
                  {{WM_LBUTTONDOWN, 3, 3}, {WM_MOUSEMOVE, 70, 30}, {WM_LBUTTONUP, 70, 30}},
                  0,
                  0},
        ClickCase{"PressOffMoveOnRelease",
                  true,
                  true,
                  {{WM_LBUTTONDOWN, -40, 3}, {WM_MOUSEMOVE, 3, 3}, {WM_LBUTTONUP, 3, 3}},
                  0,
                  0},
        ClickCase{"PressLeaveComeBackRelease",
                  true,
                  true,
                  {{WM_LBUTTONDOWN, 3, 3}, {WM_MOUSELEAVE, 0, 0}, {WM_MOUSEMOVE, 3, 3}, {WM_LBUTTONUP, 3, 3}},
                  1,
                  1},
        ClickCase{"TwoClicks",
                  true,
                  true,
                  {{WM_LBUTTONDOWN, 3, 3}, {WM_LBUTTONUP, 3, 3}, {WM_LBUTTONDOWN, 5, 5}, {WM_LBUTTONUP, 5, 5}},
                  2,
                  2},
        ClickCase{"Disabled", true, false, {{WM_LBUTTONDOWN, 3, 3}, {WM_LBUTTONUP, 3, 3}}, 0, 0}),
    [](const ::testing::TestParamInfo<ClickCase>& param) { return std::string(param.param.name); });

TEST_F(HyperLinkTest, ADisabledLinkShowsTheShadowColourAndTheDefaultCursor) {
    link.EnableWindow(false);
    Mouse(WM_MOUSEMOVE, 3, 3);
    EXPECT_EQ(link.TextColour(), CHyperLink::kButtonShadow);
    EXPECT_EQ(PixelsOf(kHover), 0);
    EXPECT_EQ(host.GetCursor(), platform::Cursor::Default);
    link.EnableWindow(true);
    // The hover colour is checked only after a new mouse move, not straight after enabling.
    Mouse(WM_MOUSEMOVE, 4, 3);
    EXPECT_EQ(link.TextColour(), kHover);
}

TEST_F(HyperLinkTest, HeldDownItShowsThePressedColour) {
    // A pressed colour that differs from the hover colour, since the fixture's two are the same
    // and would prove nothing here.
    link.SetColors(kNormal, kHover, 0x00C000, kGround);
    Mouse(WM_LBUTTONDOWN, 3, 3);
    Mouse(WM_MOUSEMOVE, 4, 3);
    EXPECT_EQ(link.TextColour(), 0x00C000u);
    Mouse(WM_LBUTTONUP, 4, 3);
    // The release happened on the link, so it goes back to the hover colour and not to the normal
    // one.
    EXPECT_EQ(link.TextColour(), kHover);
}

// The notify window may end the host while it handles the notice (the
// plan editor ran and the program closed): the link then sends no more.
TEST_F(HyperLinkTest, NothingMoreIsSentWhenTheNoticeEndedTheHost) {
    auto doomed = std::make_unique<ControlHostWindow>(202, 60);
    // The link stands outside the host and outlives it. It is never moved from its initial place,
    // so the host's points below serve as the link's own.
    CHyperLink inner;
    doomed->controls.Add(inner);
    inner.SetDlgCtrlID(kId);
    inner.SetLinkText("创建计划");
    inner.SetToolTipText("x");
    class Ender : public platform::MessageWindow {
    public:
        platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param&) override {
            // Destroys the host while its own Mouse call is still running further up the stack.
            // Nothing on the way back may use the host or its controls.
            if (msg == kNotice) host.reset();
            return 0;
        }
        std::unique_ptr<ControlHostWindow> host;
    } ender;
    inner.SetNotifyWnd(ender.Handle(), kNotice);
    // Ownership passes to the notify window in the next line; this plain pointer is only for
    // sending the two messages and dangles after the second.
    ControlHostWindow* raw = doomed.get();
    ender.host = std::move(doomed);
    raw->Mouse(WM_LBUTTONDOWN, 3, 3);
    raw->Mouse(WM_LBUTTONUP, 3, 3);  // must not touch the host that is gone
    // Also shows that the notice did arrive, as nothing else here releases the host.
    EXPECT_EQ(ender.host, nullptr);
}

// ---- The tip's timings and the leave timer, on a fake clock ----

class HyperLinkTimingTest : public HyperLinkTest {
protected:
    // The pointer is set through a free function and outlives the fixture. Left over the link, it
    // would keep the hover look alive after a leave in a later test.
    void TearDown() override { platform::SetHeadlessPointer({}); }

    // Takes the time since the start of the test, not a step: At(1199) followed by At(1200) moves
    // the clock by 1 ms. Times must not go backwards within a test. Timers that have come due run
    // before it returns.
    void At(int ms) {
        clock->AdvanceMs(ms - nowMs);
        nowMs = ms;
        loop->RunPending();
    }
    // Where the pointer is on the screen (the host stands at the screen's corner).
    void PointerAt(platform::Point at, bool held = false) { platform::SetHeadlessPointer({at, held}); }
    platform::Point OnTheLink() const { return {kAtX + 3, kAtY + 3}; }

    // The look the link shows now.
    bool LooksHovered() const { return PixelsOf(kHover) > 0 && PixelsOf(kNormal) == 0; }

    // Declared before scopedClock, which is initialised from it. SetUp runs after both are built,
    // so the link is set up under the fake clock.
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>(1'700'000'000);
    platform::ScopedClock scopedClock{clock};
    int nowMs = 0;
};

TEST_F(HyperLinkTimingTest, ItsTipShowsAfterTheMouseRestedAndStaysForItsTime) {
    PointerAt(OnTheLink());
    Mouse(WM_MOUSEMOVE, 3, 3);
    At(1199);
    EXPECT_FALSE(link.ToolTip().IsShown());
    At(1200);
    ASSERT_TRUE(link.ToolTip().IsShown());
    EXPECT_EQ(link.ToolTip().GetWindowText(), "http://127.0.0.1:8765");
    // The tip is placed from the pointer, not from the link's edge. Screen and host points agree
    // because the host stands at 0, 0.
    EXPECT_EQ(link.ToolTip().GetWindowRect().y, OnTheLink().y + platform::ToolTipWindow::kBelowPointer);
    At(2799);
    EXPECT_TRUE(link.ToolTip().IsShown());
    // Shown at 1200 and gone at 2800, so the tip stays for 1600 ms.
    At(2800);
    EXPECT_FALSE(link.ToolTip().IsShown());

    // Off and back on: it waits again; a press takes it away.
    PointerAt({10, 50});
    host.Leave();
    PointerAt(OnTheLink());
    Mouse(WM_MOUSEMOVE, 3, 3);
    // The second wait starts with the move at 2800 and takes the full 1200 ms again, ending at
    // 4000.
    At(4000);
    EXPECT_TRUE(link.ToolTip().IsShown());
    Mouse(WM_LBUTTONDOWN, 3, 3);
    EXPECT_FALSE(link.ToolTip().IsShown());
}

TEST_F(HyperLinkTimingTest, WithoutATipTextNoTipShows) {
    link.SetToolTipText(std::nullopt);
    Mouse(WM_MOUSEMOVE, 3, 3);
    // Well past the 1200 ms after which a tip would have shown.
    At(3000);
    EXPECT_FALSE(link.ToolTip().IsShown());
}

// Where the pointer is when the link hears that the mouse left it, and
// where it is at the next looks of the leave timer.
enum class Where { Elsewhere, OnTheLink, OnTheTip };

// The pointer and the button are set first, then the clock moves to atMs, and the look is compared
// after that.
struct LeaveStep {
    int atMs;
    Where pointer;
    bool held;
    bool hovered;  // the look then
};

struct LeaveCase {
    const char* name;
    Where atLeave;
    bool hoveredAtLeave;
    std::vector<LeaveStep> then;
};

std::ostream& operator<<(std::ostream& out, const LeaveCase& c) {
    return out << c.name;
}

// Each case starts with the link hovered and its tip shown at 1200 ms, then sends the leave with
// the pointer at one of the three places.
class LeaveTimerTest : public HyperLinkTimingTest, public ::testing::WithParamInterface<LeaveCase> {
protected:
    platform::Point Point(Where where) const {
        // Read anew on each call. The steps after the leave use it while the tip is already
        // hidden, so they rely on the rectangle it had when last shown.
        const platform::Rect tip = link.ToolTip().GetWindowRect();
        switch (where) {
        case Where::OnTheLink: return OnTheLink();
        case Where::OnTheTip: return {tip.x + tip.width / 2, tip.y + tip.height / 2};
        case Where::Elsewhere: break;
        }
        // Inside the host but left of the link, which begins at x 120.
        return {10, 50};
    }
};

TEST_P(LeaveTimerTest, TheHoverLookStaysWhileThePointerIsOnTheLinkOrItsTip) {
    const LeaveCase& c = GetParam();
    PointerAt(OnTheLink());
    Mouse(WM_MOUSEMOVE, 3, 3);
    At(1200);  // the tip shows
    ASSERT_TRUE(link.ToolTip().IsShown());
    ASSERT_TRUE(LooksHovered());
    // Must come before the leave: where the pointer is at that moment decides whether the look
    // goes at once or stays.
    PointerAt(Point(c.atLeave));
    host.Leave();
    EXPECT_FALSE(link.ToolTip().IsShown()) << "a leave takes the tip away";
    // The hover state ends with the leave even where the hover look goes on, so the look is read
    // from the pixels and not from IsHovering.
    EXPECT_FALSE(link.IsHovering());
    EXPECT_EQ(LooksHovered(), c.hoveredAtLeave) << "at the leave";
    for (const LeaveStep& step : c.then) {
        // Placed before the clock moves, so that a timer running within At already sees the new
        // position and button.
        PointerAt(Point(step.pointer), step.held);
        At(step.atMs);
        EXPECT_EQ(LooksHovered(), step.hovered) << "at " << step.atMs << " ms";
    }
}

// The leave comes at 1200, so the steps at 1500, 1800 and 2100 lie 300, 600 and 900 ms after it. A
// pointer on the link or its tip keeps the look, and so does a held button with the pointer
// elsewhere. Once neither holds, the look is gone at the next of these times.
INSTANTIATE_TEST_SUITE_P(
    Leaves, LeaveTimerTest,
    ::testing::Values(
        LeaveCase{"OffBothTheNormalLookAtOnce", Where::Elsewhere, false, {{1600, Where::Elsewhere, false, false}}},
        LeaveCase{"OntoItsTipTheLookStaysUntilThePointerIsOff",
                  Where::OnTheTip,
                  true,
                  {{1499, Where::OnTheTip, false, true},
                   {1500, Where::OnTheTip, false, true},
                   {1800, Where::OnTheTip, false, true},
                   {2100, Where::Elsewhere, false, false}}},
        LeaveCase{"StillOverTheLinkTheLookStays",
                  Where::OnTheLink,
                  true,
                  {{1500, Where::OnTheLink, false, true}, {1800, Where::Elsewhere, false, false}}},
        LeaveCase{"AHeldButtonKeepsTheLookUntilItIsReleased",
                  Where::OnTheLink,
                  true,
                  {{1500, Where::Elsewhere, true, true},
                   {1800, Where::Elsewhere, true, true},
                   {2100, Where::Elsewhere, false, false}}}),
    [](const ::testing::TestParamInfo<LeaveCase>& param) { return std::string(param.param.name); });

TEST_F(HyperLinkTimingTest, BackOnTheLinkTheLeaveTimerStops) {
    PointerAt(OnTheLink());
    Mouse(WM_MOUSEMOVE, 3, 3);
    host.Leave();  // the host lost the mouse, the pointer is still over the link
    // The link is entered again before any time has passed, which has to stop the timer that the
    // leave started.
    Mouse(WM_MOUSEMOVE, 4, 3);
    EXPECT_TRUE(link.IsHovering());
    // The pointer moves off without a leave message. A timer still running would notice this by
    // 900 ms, three times the 300 ms step seen above, and drop the look.
    PointerAt({10, 50});
    At(900);
    EXPECT_TRUE(link.IsHovering()) << "no timer turned it off";
    EXPECT_TRUE(LooksHovered());
}

}  // namespace
