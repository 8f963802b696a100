// Tooltips on a real display: over a rectangle of a frame (the chart moves
// its one tip from lump to lump) and over a whole part.

#include <gtest/gtest.h>

#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/ui/skin_fixture.h"
#include "ui/CommonDlg.h"
#include "ui/FrameMessages.h"
#include "ui/PngBtn.h"

namespace {

using namespace std::chrono_literals;
using platform::Rect;

constexpr Rect kFrame{120, 120, 360, 220};
constexpr Rect kApple{40, 60, 11, 11};  // lumps, in the frame
constexpr Rect kDesk{52, 60, 11, 11};
constexpr platform::Point kPartAt{200, 150};  // a part of 60 × 24

class ChartFrame : public CCommonDlg {
public:
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("frame_bg.png");
        DrawFrame(kFrame.x, kFrame.y, kFrame.width, kFrame.height);
        platform::PostMessage(Handle(), WM_INITFACE);
        return true;
    }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (msg == WM_INITFACE) {
            part.SetNormalImage(GetImageFolder() + "btn.png");
            part.SetHoverImage(GetImageFolder() + "btn.png");
            part.Create(Handle());
            part.MoveWindow(kPartAt.x, kPartAt.y, 60, 24);
            part.ShowWindow(true);
            part.SetToolTip(1, "打开帮助");
            return 0;
        }
        return CCommonDlg::OnMessage(msg, w, l);
    }
    CPngBtn part;
};

class ToolTipOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        skin.WritePng("frame_bg.png", 8, 8, 0xFFFEF8F1);
        skin.WritePng("btn.png", 60, 24, 0xFF2F6FDE);
        ASSERT_TRUE(frame.Create());
        frame.ShowWindow(true);
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame, 5s));
    }

    // Rests the mouse at the frame's point and waits for the tip there.
    std::optional<std::string> TipAt(int x, int y) { return lexmora_test::ToolTipAt(kFrame.x + x, kFrame.y + y); }

    lexmora_test::TempSkin skin;
    ChartFrame frame;
};

TEST_F(ToolTipOnDisplay, TheTipOverTheLumpUnderTheMouse) {
    frame.SetToolTip(1, "apple 记住了", kApple);
    EXPECT_EQ(TipAt(kApple.x + 4, kApple.y + 5), "apple 记住了");
    const auto shown = platform::gtk::CurrentToolTip();
    ASSERT_TRUE(shown);
    const Rect around{shown->rect.x - 60, shown->rect.y - 40, shown->rect.width + 120, shown->rect.height + 60};
    ASSERT_TRUE(platform::gtk::SaveScreenArea(around, (lexmora_test::ArtifactFolder() / "tooltip.png").string()));

    // The same tip, moved to the next lump with a new text.
    frame.SetToolTip(1, "desk 没记住", kDesk);
    EXPECT_EQ(TipAt(kDesk.x + 4, kDesk.y + 5), "desk 没记住");

    lexmora_test::PointerAt(kFrame.x + 300, kFrame.y + 20);  // where the frame has no tip
    EXPECT_TRUE(lexmora_test::WaitFor([] { return !platform::gtk::CurrentToolTip().has_value(); }))
        << "the tip goes where the frame has none";
}

TEST_F(ToolTipOnDisplay, APartShowsItsTipAnywhereOnIt) {
    ASSERT_TRUE(lexmora_test::WaitFor([&] { return frame.part.IsCreated(); }));
    ASSERT_TRUE(platform::gtk::WaitUntilPainted(frame, 5s));
    EXPECT_EQ(TipAt(kPartAt.x + 50, kPartAt.y + 12), "打开帮助");
    EXPECT_TRUE(platform::gtk::AsksForToolTips(frame.part));
    frame.part.RemoveToolTip(1);
    EXPECT_FALSE(platform::gtk::AsksForToolTips(frame.part)) << "no tip once it is removed";
    lexmora_test::PointerAt(kFrame.x + 10, kFrame.y + 10);
    EXPECT_TRUE(lexmora_test::WaitFor([] { return !platform::gtk::CurrentToolTip().has_value(); }));
}

}  // namespace
