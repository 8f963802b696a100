// The plan link's tip on a real display: it waits 1.2 s after the mouse
// came to rest on the link, shows below the pointer in the skin's look, and
// goes 1.6 s later.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/Display.h"
#include "platform/ImagePainter.h"
#include "platform/InputMessages.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/ui/skin_fixture.h"
#include "ui/ColorRef.h"
#include "ui/CommonDlg.h"
#include "ui/DrawnControl.h"
#include "ui/HyperLink.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each position is relative to the one before: screen, frame, host. The link's corner is thus at
// 100 + 40 + 110 = 250 and 100 + 40 + 3 = 143 on the screen.
constexpr platform::Rect kFrame{100, 100, 400, 240};
constexpr platform::Rect kHost{40, 40, 202, 120};  // in the frame, as the plan view sits in the main window
constexpr platform::Point kLinkAt{110, 3};         // in the host

// A child window that hosts the link as the plan view does.
class LinkHost : public CDialog {
public:
    // The callback lets the controls have the whole host painted again. The link is declared
    // before the controls, so it is already constructed when added and outlives them.
    explicit LinkHost(platform::HWND frame) : CDialog(frame), controls(*this, [this] { Paint(); }) {
        controls.Add(link);
    }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        // The controls see each message first, and what they take does not reach CDialog. For
        // WM_SETCURSOR a non-zero result says that the cursor has been set, hence the 1.
        if (controls.HandleMouse(msg, l)) return msg == platform::WM_SETCURSOR ? 1 : 0;
        return CDialog::OnMessage(msg, w, l);
    }
    void Paint() {
        const platform::Rect rect = GetWindowRect();
        // At least one pixel each way, so that an empty window rectangle still gives a valid
        // image.
        platform::Image look(std::max(rect.width, 1), std::max(rect.height, 1));
        // The ground goes in before the controls, which paint over it; the finished image is then
        // moved into the window.
        platform::FillRect(look, {0, 0, look.Width(), look.Height()}, ui::ArgbOf(ui::kPlanGround));
        controls.Paint(look);
        UpdateLayeredWindow(std::move(look));
    }

    CHyperLink link;
    ui::DrawnControls controls;

protected:
    bool IsChildWindow() const override { return true; }
    void CreateOnDisplay(platform::Display& display) override {
        // Without a parent frame no peer is attached, so the host must be created with the handle
        // of a frame that already exists.
        if (platform::MessageWindow* frame = ParentFrame()) AttachPeer(display.CreateChild(*this, *frame));
    }
};

class Frame : public CCommonDlg {
public:
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("frame_bg.png");
        DrawFrame(kFrame.x, kFrame.y, kFrame.width, kFrame.height);
        return true;
    }
};

class LinkTipOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        skin.WritePng("frame_bg.png", 8, 8, 0xFFFEF8F1);
        ASSERT_TRUE(frame.Create());
        frame.ShowWindow(true);
        ASSERT_TRUE(host.Create(frame.Handle()));
        host.MoveWindow(kHost.x, kHost.y, kHost.width, kHost.height);
        // The test reads the link's rectangle back later instead of relying on this size.
        host.link.MoveWindow({kLinkAt.x, kLinkAt.y, 10, 10});
        host.link.SetLinkText("修改计划");
        host.link.SetToolTipText("http://127.0.0.1:8765");
        host.link.SetColors(0x975A28, 0xCC6600, 0xCC6600, ui::kPlanGround);
        host.Paint();
        host.ShowWindow(true);
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame, 5s));
    }

    const platform::ToolTipWindow& Tip() const { return host.link.ToolTip(); }
    // Asks both the tip's own state and the display, since a tip marked as shown need not be drawn
    // yet.
    bool TipOnScreen() const { return Tip().IsShown() && platform::gtk::IsDrawn(Tip()); }

    lexmora_test::TempSkin skin;
    Frame frame;
    // Declared after the frame, so the child is destroyed before its parent.
    LinkHost host{0};
};

TEST_F(LinkTipOnDisplay, TheTipWaitsShowsBelowThePointerAndGoesAgain) {
    const platform::Rect link = host.link.GetWindowRect();
    const platform::Point on{kFrame.x + kHost.x + link.x + link.width / 2, kFrame.y + kHost.y + link.y + 8};
    ASSERT_TRUE(lexmora_test::PointerAt(on.x, on.y));
    // This move is one pixel to the right, so the pointer ends at on.x + 1, the x expected of the
    // tip below.
    ASSERT_TRUE(lexmora_test::Xdotool({"mousemove", std::to_string(on.x + 1), std::to_string(on.y)}));
    const auto rested = Clock::now();  // the move reaches the link only from now on, as the loop runs again
    ASSERT_TRUE(lexmora_test::WaitFor([&] { return TipOnScreen(); }, 10s)) << "the tip showed";
    // Taken after the tip was noticed, so the wait measured from rested can come out longer than
    // the real one but not shorter.
    const auto shown = Clock::now();
    EXPECT_GE(shown - rested, 1200ms) << "it waited its initial time";
    EXPECT_TRUE(host.link.IsHovering());

    const auto at = platform::gtk::ScreenRectOf(Tip());
    ASSERT_TRUE(at);
    EXPECT_EQ(at->x, on.x + 1) << "under the pointer";
    EXPECT_EQ(at->y, on.y + platform::ToolTipWindow::kBelowPointer);
    EXPECT_EQ(at->width, Tip().GetWindowRect().width);
    const int left = kFrame.x + kHost.x;
    const int top = kFrame.y + kHost.y;
    // The area starts at the host's corner and is at least as wide as the host; it reaches 10
    // pixels past the tip's bottom and, where the tip sticks out, past its right edge.
    ASSERT_TRUE(platform::gtk::SaveScreenArea(
        {left, top, std::max(kHost.width, at->x + at->width - left) + 10, at->y + at->height - top + 10},
        (lexmora_test::ArtifactFolder() / "link-tip.png").string()));

    ASSERT_TRUE(lexmora_test::WaitFor([&] { return !Tip().IsShown(); }, 10s)) << "the tip went";
    // The clock started only when the tip was seen drawn, a little after it opened, so the limit
    // is 50 ms under the 1.6 s.
    EXPECT_GE(Clock::now() - shown, 1550ms) << "it stayed its time";
    EXPECT_FALSE(platform::gtk::ScreenRectOf(Tip())) << "off the screen";
}

}  // namespace
