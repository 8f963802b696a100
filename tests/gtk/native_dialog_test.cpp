// A plain dialog with native controls on a real display, laid out as the
// updater's window: its controls by id, a click on its button, Esc.

#include <gtest/gtest.h>

#include <vector>

#include "platform/Control.h"
#include "platform/Image.h"
#include "platform/MessageBox.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "ui/Dialog.h"

namespace {

using namespace std::chrono_literals;
using platform::ControlKind;
using platform::DialogUnitsToPixels;
using platform::TextAlign;

DialogControlTemplate Label(int id, int x, int y, int cx, int cy, std::string text = {},
                            TextAlign align = TextAlign::Left) {
    // Converts each label's rectangle to pixels here, so callers give every position and size in
    // dialog units.
    return {id, ControlKind::Label, std::move(text), DialogUnitsToPixels({x, y, cx, cy}), align};
}

DialogTemplate UpdaterTemplate() {
    DialogTemplate t;
    t.caption = "Quorvel自动更新";
    // Only the size of the converted rectangle is used: 266 by 144 units become 399 by 216 pixels
    // at the 1.5 pixels per unit that the layout test expects.
    const platform::Rect size = DialogUnitsToPixels({0, 0, 266, 144});
    t.width = size.width;
    t.height = size.height;
    // Controls that the tests fill, read or click have ids of their own. The six fixed captions
    // share IDC_STATIC, so an id lookup can't tell them apart.
    t.controls = {
        {1001, ControlKind::Button, "更新", DialogUnitsToPixels({101, 117, 44, 13})},
        {1002, ControlKind::ProgressBar, "", DialogUnitsToPixels({27, 34, 206, 15})},
        Label(1004, 27, 9, 203, 11),
        Label(1005, 74, 56, 26, 8),
        Label(1006, 74, 70, 74, 12),
        Label(1007, 74, 84, 48, 9),
        Label(1008, 198, 70, 37, 10),
        Label(1009, 198, 55, 64, 10),
        Label(1010, 198, 84, 42, 10),
        Label(IDC_STATIC, 2, 56, 70, 8, "下载进度:", TextAlign::Right),
        Label(IDC_STATIC, 2, 70, 70, 8, "下载文件:", TextAlign::Right),
        Label(IDC_STATIC, 6, 84, 66, 8, "使用时间:", TextAlign::Right),
        Label(IDC_STATIC, 150, 70, 46, 8, "大小:", TextAlign::Right),
        Label(IDC_STATIC, 150, 55, 46, 8, "已下载:", TextAlign::Right),
        Label(IDC_STATIC, 150, 84, 46, 8, "速度:", TextAlign::Right),
    };
    return t;
}

class UpdateDialog : public CDialog {
public:
    // The template has to be set before Create(), which the fixture calls in SetUp().
    UpdateDialog() { SetTemplate(UpdaterTemplate()); }
    bool OnInitDialog() override {
        // With a range of 0 to 100, a position is a percentage: SetPos(40) fills 40 % of the bar.
        GetDlgItem(1002)->SetRange(0, 100);
        SetDlgItemText(1004, "正在下载中...");
        return true;
    }
    // Records the command before the base class handles it, so the IDCANCEL that Esc causes is
    // logged as well as button clicks.
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (msg == platform::WM_COMMAND) {
            commands.push_back(static_cast<int>(w.Int()));
            // Each click on 1001 flips the caption, so an odd number of clicks leaves "暂停" and an
            // even number "更新".
            if (w.Int() == 1001) SetDlgItemText(1001, GetDlgItemText(1001) == "更新" ? "暂停" : "更新");
        }
        return CDialog::OnMessage(msg, w, l);
    }
    // Command ids in order of arrival. Tests compare the whole list or its size, so a stray or
    // repeated command fails them.
    std::vector<int> commands;
};

// GoogleTest builds a new fixture for each test, so every test starts with an empty command list
// and the button's first caption.
class NativeDialogOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog.Create());
        dialog.ShowWindow(true);
        // Clicks and screen rectangles need a window that is already on the display; a failed
        // assertion here skips the test body.
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(dialog, 5s));
    }

    // Clicks the middle of a control.
    bool ClickControl(int id) {
        // The id must exist in the template, since the result of GetDlgItem is dereferenced
        // unchecked. A control without a screen rectangle gives false instead of a click.
        const auto rect = platform::gtk::ScreenRectOfChild(*dialog.GetDlgItem(id));
        return rect && lexmora_test::ClickAt(rect->x + rect->width / 2, rect->y + rect->height / 2);
    }

    UpdateDialog dialog;
};

TEST_F(NativeDialogOnDisplay, ShowsItsControlsWhereTheLayoutPutsThem) {
    dialog.GetDlgItem(1002)->SetPos(40);
    dialog.SetDlgItemText(1005, "40%");
    dialog.SetDlgItemText(1006, "Lexmora");
    dialog.SetDlgItemText(1007, "00:00:12");
    dialog.SetDlgItemText(1008, "2048Kb");
    dialog.SetDlgItemText(1009, "820Kb");
    dialog.SetDlgItemText(1010, "68Kb/s");
    // The screenshot below has to hold the new position and texts, so wait for the paint that
    // follows them.
    ASSERT_TRUE(platform::gtk::WaitUntilPainted(dialog, 5s));

    const auto button = platform::gtk::ScreenRectOfChild(*dialog.GetDlgItem(1001));
    const auto bar = platform::gtk::ScreenRectOfChild(*dialog.GetDlgItem(1002));
    const auto status = platform::gtk::ScreenRectOfChild(*dialog.GetDlgItem(1004));
    const auto top = platform::gtk::ScreenRectOf(dialog);
    ASSERT_TRUE(button && bar && status && top);
    // 44 by 13 units give 66 by 19.5 pixels, with the half rounded up to 20; the bar's 206 units
    // give 309.
    EXPECT_EQ(button->width, 66);
    EXPECT_EQ(button->height, 20);
    EXPECT_EQ(bar->width, 309);
    // Positions in the client area, as the layout gives them.
    EXPECT_EQ(bar->x, status->x);
    // Edges are rounded before they are subtracted: 34 units are 51 pixels and 9 units are 13.5,
    // rounded to 14, so the distance is 37.
    EXPECT_EQ(bar->y - status->y, 51 - 14);
    EXPECT_EQ(button->x - bar->x, 152 - 41);
    EXPECT_EQ(button->y - bar->y, 176 - 51);

    const std::string path = (lexmora_test::ArtifactFolder() / "native_dialog.png").string();
    ASSERT_TRUE(platform::gtk::SaveScreenshot(dialog, path));
    const platform::Image shot = platform::Image::LoadPng(path);
    ASSERT_FALSE(shot.IsEmpty());
    // The bar is filled to 40 % in the brand blue and white beyond.
    const int barX = bar->x - top->x;
    // Subtracting the window's origin turns screen coordinates into screenshot coordinates; the
    // row sampled is the middle of the bar.
    const int barY = bar->y - top->y + bar->height / 2;
    // Thresholds instead of one exact colour: white has full blue too, but fails on its red and
    // green.
    auto blueish = [](std::uint32_t pixel) {
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        return b > 180 && r < 110 && g < 150;
    };
    // On a bar 309 pixels wide the samples lie at 61 and 216, on either side of the fill's end
    // near 123.
    EXPECT_TRUE(blueish(shot.PixelAt(barX + bar->width * 20 / 100, barY))) << std::hex << shot.PixelAt(barX + 60, barY);
    EXPECT_FALSE(blueish(shot.PixelAt(barX + bar->width * 70 / 100, barY)));
}

TEST_F(NativeDialogOnDisplay, AClickOnTheButtonReachesTheDialogWithItsId) {
    ASSERT_TRUE(ClickControl(1001));
    ASSERT_TRUE(lexmora_test::WaitFor([&] { return !dialog.commands.empty(); }));
    EXPECT_EQ(dialog.commands, std::vector<int>{1001});
    EXPECT_EQ(dialog.GetDlgItemText(1001), "暂停");

    dialog.GetDlgItem(1001)->EnableWindow(false);
    ASSERT_TRUE(ClickControl(1001));
    // A click that must do nothing leaves no condition to wait for, so pending input is handled
    // before the count is checked.
    ASSERT_TRUE(lexmora_test::HandleInputSoFar());
    EXPECT_EQ(dialog.commands.size(), 1u) << "a disabled button is not clicked";

    dialog.GetDlgItem(1001)->EnableWindow(true);
    ASSERT_TRUE(ClickControl(1001));
    ASSERT_TRUE(lexmora_test::WaitFor([&] { return dialog.commands.size() == 2; }));
    EXPECT_EQ(dialog.GetDlgItemText(1001), "更新");

    // Clicks on labels and on the bar are nothing.
    ASSERT_TRUE(ClickControl(1004));
    ASSERT_TRUE(ClickControl(1002));
    ASSERT_TRUE(lexmora_test::HandleInputSoFar());
    EXPECT_EQ(dialog.commands.size(), 2u);
}

TEST_F(NativeDialogOnDisplay, EscIsTheDialogsCancel) {
    ASSERT_TRUE(ClickControl(1004));  // the keyboard goes to the dialog
    ASSERT_TRUE(lexmora_test::Xdotool({"key", "Escape"}));
    ASSERT_TRUE(lexmora_test::WaitFor([&] { return !dialog.IsWindowVisible(); }));
    // The click on the label added no command, so IDCANCEL stands alone in the list.
    EXPECT_EQ(dialog.commands, std::vector<int>{platform::IDCANCEL});
}

}  // namespace
