// A skinned frame with parts on a real display: what it shows, and what the
// mouse does to it.

#include <gtest/gtest.h>

#include <vector>

#include "platform/InputMessages.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/ui/skin_fixture.h"
#include "ui/CommonDlg.h"
#include "ui/FrameMessages.h"
#include "ui/PngBtn.h"

namespace {

using namespace std::chrono_literals;
using lexmora_test::ClickAt;
using lexmora_test::PointerAt;
using lexmora_test::WaitFor;
using lexmora_test::Xdotool;

// The colours differ pairwise, so reading a single pixel tells whether the background or which
// state of a part is showing.
constexpr std::uint32_t kBackground = 0xFF2050A0;
constexpr std::uint32_t kButton = 0xFFE08020;
constexpr std::uint32_t kButtonPressed = 0xFF208020;
constexpr std::uint32_t kButtonHover = 0xFFF0C040;

// The frame's rectangle is in screen coordinates, while the two points below are relative to the
// frame's corner; OnScreen adds them. The middle of the first part, 30 and 12 into it, is
// therefore at 100 + 20 + 30 = 150 and 80 + 150 + 12 = 242 on the screen.
constexpr platform::Rect kFrame{100, 80, 320, 200};
constexpr platform::Point kButtonAt{20, 150};  // 60 × 24
constexpr platform::Point kHalfAt{120, 150};   // 60 × 24, its left half transparent

// A frame set up the way the program's frames are.
class PartsFrame : public CCommonDlg {
public:
    // The indexes must differ, because the recorded index is what tells the tests which part was
    // clicked.
    static constexpr int kButtonIndex = 3;
    static constexpr int kHalfIndex = 4;

    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("frame_bg.png");
        SetTitle("Lexmora 测试");
        DrawFrame(kFrame.x, kFrame.y, kFrame.width, kFrame.height);
        // The parts are not built here but when this post is handled, so they exist only after the
        // UI loop has run; the fixture waits for that through built.
        platform::PostMessage(Handle(), WM_INITFACE);
        return true;
    }

    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override {
        if (msg == WM_INITFACE) {
            OnInitFace();
            return 0;
        }
        if (msg == WM_PNGBTN_DOWN) {
            // The index given to the part by SetIndex comes back in wParam. One entry is kept per
            // message, so a part that posted twice for one click would show as two entries.
            clicks.push_back(static_cast<int>(wParam.Int()));
            // Both parts are reset, whichever of them posted.
            button.Reset();
            half.Reset();
            return 0;
        }
        // The press is only counted here and still goes on to the base class, unlike the two
        // messages above; returning early would keep the base from ever seeing it, and the drag
        // test needs the frame to follow the mouse.
        if (msg == platform::WM_LBUTTONDOWN) ++backgroundPresses;
        return CCommonDlg::OnMessage(msg, wParam, lParam);
    }

    void OnInitFace() {
        Place(button, "btn", kButtonIndex, kButtonAt);
        Place(half, "half", kHalfIndex, kHalfAt);
        // Set last, so whoever sees it true finds both parts created, placed and shown.
        built = true;
    }

    CPngBtn button;
    CPngBtn half;
    std::vector<int> clicks;
    int backgroundPresses = 0;
    bool built = false;

private:
    void Place(CPngBtn& part, const std::string& name, int index, platform::Point at) {
        part.SetNormalImage(GetImageFolder() + name + "1.png");
        part.SetPressedImage(GetImageFolder() + name + "2.png");
        part.SetHoverImage(GetImageFolder() + name + "3.png");
        part.SetIndex(index);
        part.SetHandCursorIndex(index);
        part.Create(Handle());
        // The size is read back after Create and handed on unchanged, so the move alters only the
        // position. The tests' offsets into a part count on the 60 × 24 of its images.
        const platform::Rect size = part.GetWindowRect();
        part.MoveWindow(at.x, at.y, size.width, size.height);
        part.ShowWindow(true);
    }
};

class FrameOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // The image is much smaller than the 320 × 200 frame, yet the screenshot test expects this
        // colour at (200, 100), beyond the image's own size.
        skin.WritePng("frame_bg.png", 32, 20, kBackground);
        skin.WritePng("btn1.png", 60, 24, kButton);
        skin.WritePng("btn2.png", 60, 24, kButtonPressed);
        skin.WritePng("btn3.png", 60, 24, kButtonHover);
        for (int state = 1; state <= 3; ++state) {
            platform::Image image(60, 24);
            // Only columns 30 to 59 are filled; columns 0 to 29 keep the new image's transparent
            // pixels. All three states have the same opaque half, so a change of state does not
            // change where the part can be hit.
            platform::FillRect(image, {30, 0, 30, 24},
                               state == 1   ? kButton
                               : state == 2 ? kButtonPressed
                                            : kButtonHover);
            skin.WritePng("half" + std::to_string(state) + ".png", image);
        }
        // The skin's files have to be written before this, since the frame and its parts name them
        // while they are set up. A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(frame.Create());
        frame.ShowWindow(true);
        ASSERT_TRUE(WaitFor([&] { return frame.built; }));
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame, 5s));
    }

    // Where a point of the frame is on the screen.
    static platform::Point OnScreen(platform::Point at, int dx = 0, int dy = 0) {
        return {kFrame.x + at.x + dx, kFrame.y + at.y + dy};
    }

    // Declared before the frame, so it is constructed first and destroyed after the frame that
    // uses its images.
    lexmora_test::TempSkin skin;
    PartsFrame frame;
};

TEST_F(FrameOnDisplay, AClickOnAPartReachesTheOwnerWithItsIndex) {
    const platform::Point target = OnScreen(kButtonAt, 30, 12);
    ASSERT_TRUE(ClickAt(target.x, target.y));
    ASSERT_TRUE(WaitFor([&] { return !frame.clicks.empty(); }));
    // The wait above ends at the first post. Handling the rest of the input gives a surplus post
    // the chance to arrive before the count is compared.
    ASSERT_TRUE(lexmora_test::HandleInputSoFar());
    EXPECT_EQ(frame.clicks, std::vector<int>{PartsFrame::kButtonIndex}) << "one post per click";
    EXPECT_EQ(frame.backgroundPresses, 0) << "the part took the press";
    EXPECT_EQ(frame.button.GetCursor(), platform::Cursor::Hand);
}

TEST_F(FrameOnDisplay, AReleaseOutsideThePartPostsNothing) {
    const platform::Point inside = OnScreen(kButtonAt, 30, 12);
    const platform::Point outside = OnScreen({250, 40});
    ASSERT_TRUE(PointerAt(inside.x, inside.y, {"mousedown", "1"}));
    // Seeing the pressed image proves that the press was handled. Without this wait the test could
    // pass merely because the part never got the press.
    ASSERT_TRUE(WaitFor([&] { return frame.button.GetLayeredContent().PixelAt(1, 1) == kButtonPressed; }));
    // Moving and releasing go in one command, straight from the part to (350, 120), which is on
    // the frame but clear of both parts.
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", std::to_string(outside.x), std::to_string(outside.y), "mouseup", "1"}));
    EXPECT_TRUE(WaitFor([&] { return frame.button.GetLayeredContent().PixelAt(1, 1) == kButton; }))
        << "left, so normal again";
    ASSERT_TRUE(lexmora_test::HandleInputSoFar());
    EXPECT_TRUE(frame.clicks.empty());
}

TEST_F(FrameOnDisplay, TransparentPixelsOfAPartLetTheMouseThrough) {
    // Column 10 of the part lies in its transparent half, at (230, 242) on the screen; column 45,
    // used further down, lies in the opaque one.
    const platform::Point clear = OnScreen(kHalfAt, 10, 12);
    ASSERT_TRUE(ClickAt(clear.x, clear.y));
    ASSERT_TRUE(WaitFor([&] { return frame.backgroundPresses > 0; })) << "the frame got the press";
    // The press began a drag of the frame, which lasts until the release
    // has been handled.
    ASSERT_TRUE(lexmora_test::HandleInputSoFar());
    EXPECT_TRUE(frame.clicks.empty());

    const platform::Point opaque = OnScreen(kHalfAt, 45, 12);
    ASSERT_TRUE(ClickAt(opaque.x, opaque.y));
    ASSERT_TRUE(WaitFor([&] { return !frame.clicks.empty(); }));
    EXPECT_EQ(frame.clicks, std::vector<int>{PartsFrame::kHalfIndex});
}

TEST_F(FrameOnDisplay, HoveringShowsTheHoverImage) {
    const platform::Point target = OnScreen(kButtonAt, 30, 12);
    ASSERT_TRUE(PointerAt(target.x, target.y));
    EXPECT_TRUE(WaitFor([&] { return frame.button.GetLayeredContent().PixelAt(1, 1) == kButtonHover; }));
    // Row 5 of the screen is above the frame, whose top is at 80, so the pointer leaves the whole
    // frame and not just the part.
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", std::to_string(target.x), "5"}));
    EXPECT_TRUE(WaitFor([&] { return frame.button.GetLayeredContent().PixelAt(1, 1) == kButton; }));
}

TEST_F(FrameOnDisplay, DraggingTheBackgroundMovesTheFrame) {
    // The point (200, 60) in the frame is above both parts, which start at row 150, so the press
    // lands on the background.
    const platform::Point from = OnScreen({200, 60});
    ASSERT_TRUE(PointerAt(from.x, from.y, {"mousedown", "1"}));
    ASSERT_TRUE(WaitFor([&] { return frame.backgroundPresses > 0; })) << "the drag began";
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", std::to_string(from.x + 40), std::to_string(from.y + 30)}));
    // The button is released only once the frame has moved, so the move is known to come from the
    // drag: x goes from 100 to 140.
    ASSERT_TRUE(WaitFor([&] { return frame.GetWindowRect().x == kFrame.x + 40; }, 2s)) << "the frame follows";
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    EXPECT_TRUE(WaitFor([&] { return frame.GetWindowRect().x == kFrame.x + 40; }, 2s));
    // The waits look at x alone; this also checks that y went from 80 to 110 and that the size
    // stayed the same.
    EXPECT_EQ(frame.GetWindowRect(), (platform::Rect{kFrame.x + 40, kFrame.y + 30, kFrame.width, kFrame.height}));
}

TEST_F(FrameOnDisplay, TheScreenShowsTheBackgroundAndTheParts) {
    const std::string path = (lexmora_test::ArtifactFolder() / "frame.png").string();
    ASSERT_TRUE(platform::gtk::SaveScreenshot(frame, path));
    // The pixels are read from the saved picture of the screen, not from the images the windows
    // hold, so this covers what the display really shows.
    const platform::Image shot = platform::Image::LoadPng(path);
    ASSERT_EQ(shot.Width(), kFrame.width);
    ASSERT_EQ(shot.Height(), kFrame.height);
    EXPECT_EQ(shot.PixelAt(200, 100), kBackground);
    EXPECT_EQ(shot.PixelAt(kButtonAt.x + 30, kButtonAt.y + 12), kButton);
    EXPECT_EQ(shot.PixelAt(kHalfAt.x + 10, kHalfAt.y + 12), kBackground) << "through the transparent half";
    EXPECT_EQ(shot.PixelAt(kHalfAt.x + 45, kHalfAt.y + 12), kButton);
    // Where the glyphs fall depends on the font, so one differing pixel anywhere in columns 10 to
    // 169 and rows 5 to 24 is enough. The parts start at row 150 and cannot be mistaken for the
    // title.
    bool titleDrawn = false;
    for (int x = 10; x < 170 && !titleDrawn; ++x) {
        for (int y = 5; y < 25; ++y) titleDrawn = titleDrawn || shot.PixelAt(x, y) != kBackground;
    }
    EXPECT_TRUE(titleDrawn);
}

// A frame whose background leaves a margin fully transparent, the way the
// skin's rounded frames do.
class MarginFrame : public CCommonDlg {
public:
    static constexpr platform::Rect kAt{60, 60, 320, 200};
    // Within the 320 × 200 frame this leaves 40 transparent columns at the left and right and 20
    // transparent rows at the top and bottom.
    static constexpr platform::Rect kOpaque{40, 20, 240, 160};
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("margin_bg.png");
        // The test finds the window by this exact text, so its search pattern has to change along
        // with it.
        SetWindowText("形状测试");  // no title drawn: only the background is opaque
        DrawFrame(kAt.x, kAt.y, kAt.width, kAt.height);
        return true;
    }
};

// No compositor runs here, as on some desktops: the transparent margin is cut
// out of the window, so it shows what lies beneath rather than black.
TEST(FrameWithoutCompositor, TheTransparentMarginIsCutOutOfTheWindow) {
    lexmora_test::TempSkin skin;
    // The image has the frame's own size, so kOpaque means the same pixels in the image and in the
    // window.
    platform::Image background(MarginFrame::kAt.width, MarginFrame::kAt.height);
    platform::FillRect(background, MarginFrame::kOpaque, kBackground);
    skin.WritePng("margin_bg.png", background);
    MarginFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.ShowWindow(true);
    ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame, 5s));
    std::string shape;
    ASSERT_TRUE(WaitFor(
        [&] {
            // Each look starts the programs afresh and waits for them without running the UI loop,
            // which runs between looks. A window not yet found gives an empty id, and the lambda
            // returns false to be asked again.
            std::string id = lexmora_test::ProgramOutputOf(
                {"xdotool", "search", "--onlyvisible", "--name", "^形状测试$"}, true);
            // Keeps the first id when several lines come; without a newline, find gives npos and
            // the whole text stays.
            id = id.substr(0, id.find('\n'));
            if (id.empty()) return false;
            shape = lexmora_test::ProgramOutputOf({"xwininfo", "-id", id, "-shape"}, true);
            return shape.find("shape extents:") != std::string::npos;
        },
        5s))
        << shape;
    const platform::Rect& o = MarginFrame::kOpaque;
    // Built in xwininfo's notation of size and offset, here 240x160+40+20.
    const std::string extents = std::to_string(o.width) + "x" + std::to_string(o.height) + "+" + std::to_string(o.x) +
                                "+" + std::to_string(o.y);
    EXPECT_NE(shape.find("Window shape extents:  " + extents), std::string::npos) << shape;
}

}  // namespace
