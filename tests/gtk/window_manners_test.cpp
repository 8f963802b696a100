// Window manners on a real display, read back from what the X server holds
// for the windows: owner, taskbar, opacity, icon, and which window is in front.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/Image.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/ui/skin_fixture.h"
#include "ui/CommonDlg.h"
#include "ui/Dialog.h"

namespace {

using namespace std::chrono_literals;
using platform::Rect;

// The constructor only stores the look; OnInitDialog applies it once the base class has
// initialised the dialog, so a frame must go through Create before its background and place take
// effect.
class PlainFrame : public CCommonDlg {
public:
    PlainFrame(platform::HWND parent, std::string background, Rect place)
        : CCommonDlg(parent), background_(std::move(background)), place_(place) {}
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage(background_);
        DrawFrame(place_.x, place_.y, place_.width, place_.height);
        return true;
    }

private:
    std::string background_;
    Rect place_;
};

// Asks xprop, a separate process, so the answer is what the X server holds and not what the
// toolkit remembers. A window without an X id yields an empty string, in which a search for an
// absent text also succeeds; show the window before checking that something is missing.
std::string Property(const platform::MessageWindow& window, const std::string& name) {
    const unsigned long xid = platform::gtk::XWindowOf(window);
    if (xid == 0) return {};
    return lexmora_test::ProgramOutput({"xprop", "-id", std::to_string(xid), name});
}

// Matches the way xprop prints window ids, lower case without leading zeros: 31457283 becomes
// 0x1e00003.
std::string Hex(unsigned long value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

class MannersOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare screen pixels with these two colours, so a change here must be
        // repeated in their expected values.
        skin.WritePng("red.png", 8, 8, 0xFFD64545);
        skin.WritePng("green.png", 8, 8, 0xFF2E9E5B);
    }
    // Returns false if creation fails or nothing is drawn within five seconds; later reads of the
    // window depend on it, so callers assert the result.
    bool Show(CCommonDlg& frame) {
        if (!frame.Create()) return false;
        frame.ShowWindow(true);
        return platform::gtk::WaitUntilDrawn(frame, 5s);
    }

    lexmora_test::TempSkin skin;
};

TEST_F(MannersOnDisplay, AnOwnedToolWindowStaysAboveItsOwnerOutOfTheTaskbar) {
    PlainFrame main(0, "red.png", {100, 100, 300, 200});
    ASSERT_TRUE(Show(main));
    PlainFrame editor(main.Handle(), "green.png", {150, 150, 200, 120});
    // Set before the window is shown, while the client still writes _NET_WM_STATE itself; later
    // changes are requests to a window manager, and this display runs none.
    editor.SetShowInTaskbar(false);
    ASSERT_TRUE(Show(editor));
    EXPECT_EQ(editor.GetOwnerWindow(), main.Handle()) << "a toplevel with a parent is owned by it";

    const std::string transient = Property(editor, "WM_TRANSIENT_FOR");
    EXPECT_NE(transient.find(Hex(platform::gtk::XWindowOf(main))), std::string::npos) << transient;
    const std::string state = Property(editor, "_NET_WM_STATE");
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
    EXPECT_EQ(Property(main, "_NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos)
        << "the main window keeps its button";
}

// A skinned window carries its alpha in its pixels, so its opacity is
// painted into them: with a compositor it shows see-through; on a bare X
// server, as here, the screen shows the darkened (premultiplied) colour.
TEST_F(MannersOnDisplay, ASkinnedWindowFadesInByItsOpacity) {
    PlainFrame tip(0, "green.png", {200, 200, 120, 80});
    tip.SetWindowOpacity(50);  // the fade-in's first step
    ASSERT_TRUE(Show(tip));
    // Waits for the repaint, then reads one pixel from a 4 by 4 patch in the middle of the tip,
    // which spans 200 to 320 by 200 to 280. Shifting by 8 leaves the green byte.
    auto green = [&] {
        EXPECT_TRUE(platform::gtk::WaitUntilPainted(tip, 5s));
        const std::string path = (lexmora_test::ArtifactFolder() / "opacity.png").string();
        platform::gtk::SaveScreenArea({260, 240, 4, 4}, path);
        return static_cast<int>((platform::Image::LoadPng(path).PixelAt(1, 1) >> 8) & 0xFF);
    };
    for (int alpha : {50, 100, 151, 202, 253, 255}) {
        tip.SetWindowOpacity(static_cast<std::uint8_t>(alpha));
        // Green is 0x9E, or 158, so alpha 50 should give 158 * 50 / 255 = 30 and alpha 255 the
        // full 158; the margin of 3 absorbs rounding.
        EXPECT_NEAR(green(), 0x9E * alpha / 255, 3) << alpha;
    }
}

TEST_F(MannersOnDisplay, APlainDialogHasItsOpacityAndIconAsWindowProperties) {
    class About : public CDialog {
    public:
        About() { SetTemplate({"关于 Updater", 240, 100, {}}); }
    } about;
    about.SetIcon(lexmora_test::SolidImage(32, 32, 0xFF2F6FDE));
    about.SetWindowOpacity(128);
    ASSERT_TRUE(about.Create());
    about.ShowWindow(true);
    ASSERT_TRUE(platform::gtk::WaitUntilDrawn(about, 5s));
    const std::string opacity = Property(about, "_NET_WM_WINDOW_OPACITY");
    // xprop prints "= " only before a value it found, so the same search tells a set property from
    // a missing one.
    const std::size_t at = opacity.find("= ");
    ASSERT_NE(at, std::string::npos) << opacity;
    // The property is a 32-bit fraction of 0xFFFFFFFF: alpha 128 corresponds to 2155905152, about
    // 0.502.
    EXPECT_NEAR(std::stod(opacity.substr(at + 2)) / 0xFFFFFFFF, 128 / 255.0, 0.01);
    about.SetWindowOpacity(255);
    ASSERT_TRUE(platform::gtk::HandleDisplayEventsSoFar(5s));  // the change has reached the display
    EXPECT_EQ(Property(about, "_NET_WM_WINDOW_OPACITY").find("= "), std::string::npos) << "opaque: the property goes";

    const std::string icons = Property(about, "_NET_WM_ICON");
    // xprop heads each icon with its size and may draw it as text, hence the shortened failure
    // message.
    EXPECT_NE(icons.find("32 x 32"), std::string::npos) << icons.substr(0, 200);
    PlainFrame frame(0, "red.png", {10, 10, 50, 50});
    frame.SetIcon(lexmora_test::SolidImage(16, 16, 0xFF2F6FDE));
    ASSERT_TRUE(Show(frame));
    EXPECT_NE(Property(frame, "_NET_WM_ICON").find("16 x 16"), std::string::npos) << "frames have it too";
}

// The later window is on top; bringing the first one to the front puts it
// over the second where they overlap and gives it the keyboard.
TEST_F(MannersOnDisplay, BringToFrontRaisesAndFocusesTheWindow) {
    PlainFrame first(0, "red.png", {100, 100, 200, 150});
    PlainFrame second(0, "green.png", {200, 150, 200, 150});
    ASSERT_TRUE(Show(first));
    ASSERT_TRUE(Show(second));
    // The frames share 200 to 300 by 150 to 250; this patch lies inside that, away from both
    // borders.
    const Rect overlap{220, 170, 20, 20};
    auto overlapColour = [&] {
        const std::string path = (lexmora_test::ArtifactFolder() / "front.png").string();
        platform::gtk::SaveScreenArea(overlap, path);
        return platform::Image::LoadPng(path).PixelAt(10, 10) & 0xFFFFFF;
    };
    EXPECT_EQ(overlapColour(), 0x2E9E5Bu) << "the second is on top";

    first.BringToFront();
    EXPECT_EQ(platform::GetForegroundWindow(), first.Handle());
    // Stacking and focus reach the X server asynchronously, so both are polled, unlike the
    // foreground window just above.
    ASSERT_TRUE(lexmora_test::WaitFor([&] { return overlapColour() == 0xD64545u; }, 2s));
    ASSERT_TRUE(lexmora_test::WaitFor(
        [&] {
            const std::string focus = lexmora_test::ProgramOutput({"xdotool", "getwindowfocus"});
            // The id comes back as decimal text; std::stoul throws when there are no digits, so
            // empty output counts as not focused yet.
            return !focus.empty() && std::stoul(focus) == platform::gtk::XWindowOf(first);
        },
        2s));
}

}  // namespace
