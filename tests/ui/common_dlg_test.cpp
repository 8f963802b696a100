/*
 * Runs small frames built on CCommonDlg through the steps a real frame takes and checks the result
 * in the layered image, the rectangles and the outcome of a modal run. The fixture first writes a
 * two-coloured background into a temporary skin, so a wrong scale, a lost alpha or a stray title
 * pixel shows up as an exact colour difference. TitledFrame sets itself up in OnInitDialog, which
 * runs inside Create or DoModal, so skin files and a starting size must be in place before that
 * call. The title tests compare a frame with an untitled one built from the same skin.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Display.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "tests/ui/skin_fixture.h"
#include "ui/CommonDlg.h"
#include "ui/FrameMessages.h"

namespace {

using lexmora_test::Opaque;

// Alpha in the top byte, then red, green and blue. Both colours are opaque and uniform over their
// half, so scaling leaves them exact away from the border between them.
constexpr std::uint32_t kLeft = 0xFF102040;   // dark blue
constexpr std::uint32_t kRight = 0xFF401020;  // dark red

// A frame as the program's frames are set up, with one title.
class TitledFrame : public CCommonDlg {
public:
    explicit TitledFrame(std::string title = {}, bool moveTitle = false)
        : title_(std::move(title)), moveTitle_(moveTitle) {}
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        // Taken before DrawFrame changes the rectangle, so a test can still see where the base
        // class's set-up put the window.
        centredAt = GetWindowRect();
        SetBkImage("frame_bg.png");
        SetTitle(title_);
        // Top first, then left: the box starts at x 5, y 10.
        if (moveTitle_) SetTitleOrigin(10, 5);
        DrawFrame(0, 0, 382, 290);
        return true;
    }
    platform::Rect centredAt;

private:
    std::string title_;
    bool moveTitle_;
};

class CommonDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Left half one colour, right half another, a transparent band at the bottom.
        platform::Image background = lexmora_test::SolidImage(20, 20, kLeft);
        // The colours meet at column 10 of 20, which is x 191 in a frame 382 wide. The scaling
        // test samples x 150 and 230, clear of any blending at the border.
        platform::FillRect(background, {10, 0, 10, 20}, kRight);
        // The last 2 of 20 rows: at a height of 290 the band begins at 18 * 290 / 20 = 261, so row
        // 285 is clear and row 200 is solid. The fill has to replace pixels, as blending in a
        // colour of alpha 0 would change nothing.
        platform::FillRect(background, {0, 18, 20, 2}, 0x00000000);
        skin.WritePng("frame_bg.png", background);
    }

    // Pixels that differ from the frame drawn without a title, and how many
    // of them lie outside box.
    static std::pair<int, int> TitlePixels(const CCommonDlg& frame, const platform::Rect& box) {
        // Drawn from the same skin as the frame under test, so what differs is the title. Both
        // must have the same size, because the reference is read at the other image's coordinates.
        TitledFrame plain;
        plain.Create();
        const platform::Image& image = frame.GetLayeredContent();
        const platform::Image& reference = plain.GetLayeredContent();
        int changed = 0;
        int outside = 0;
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) {
                if (image.PixelAt(x, y) == reference.PixelAt(x, y)) continue;
                ++changed;
                // The right and bottom edges are exclusive: in {10, 5, 160, 20} the last column
                // inside is 169 and the last row 24.
                if (x < box.x || x >= box.x + box.width || y < box.y || y >= box.y + box.height) ++outside;
            }
        }
        return {changed, outside};
    }

    platform::ScopedUiLoop loop;
    lexmora_test::TempSkin skin;
};

TEST_F(CommonDlgTest, DrawFramePlacesTheFrameWhereverTheSetUpCentredIt) {
    TitledFrame frame;
    // A size unlike DrawFrame's 382 by 290, so the centred rectangle and the final one cannot be
    // confused.
    frame.MoveWindow(0, 0, 200, 100);
    ASSERT_TRUE(frame.Create());
    const platform::Rect area = platform::HeadlessDisplay::kWorkArea;
    EXPECT_EQ(frame.centredAt, (platform::Rect{(area.width - 200) / 2, (area.height - 100) / 2, 200, 100}));
    EXPECT_EQ(frame.GetWindowRect(), (platform::Rect{0, 0, 382, 290}));
    EXPECT_EQ(frame.GetClientRect(), (platform::Rect{0, 0, 382, 290}));
    EXPECT_EQ(frame.GetImageFolder(), skin.Folder() + "img/");
    EXPECT_EQ(frame.GetBkImage(), skin.Img("frame_bg.png"));
}

TEST_F(CommonDlgTest, TheBackgroundIsScaledToTheFrameWithItsAlpha) {
    TitledFrame frame;
    ASSERT_TRUE(frame.Create());
    const platform::Image& image = frame.GetLayeredContent();
    ASSERT_EQ(image.Width(), 382);
    ASSERT_EQ(image.Height(), 290);
    EXPECT_EQ(image.PixelAt(0, 0), kLeft);
    EXPECT_EQ(image.PixelAt(150, 200), kLeft);
    EXPECT_EQ(image.PixelAt(381, 0), kRight);
    EXPECT_EQ(image.PixelAt(230, 200), kRight);
    EXPECT_EQ(image.AlphaAt(100, 285), 0) << "the transparent band, scaled";
}

TEST_F(CommonDlgTest, AMissingBackgroundLeavesAFullyTransparentFrame) {
    // Removed after SetUp wrote it and before Create needs it. The frame must then take its size
    // from DrawFrame alone.
    std::filesystem::remove(skin.Img("frame_bg.png"));
    TitledFrame frame;
    ASSERT_TRUE(frame.Create());
    const platform::Image& image = frame.GetLayeredContent();
    ASSERT_EQ(image.Width(), 382);
    ASSERT_EQ(image.Height(), 290);
    for (int y = 0; y < image.Height(); y += 7) {
        for (int x = 0; x < image.Width(); x += 7) ASSERT_EQ(image.PixelAt(x, y), 0u) << x << "," << y;
    }
}

TEST_F(CommonDlgTest, AnEmptyTitleDrawsNothing) {
    TitledFrame frame;
    ASSERT_TRUE(frame.Create());
    const platform::Rect box = frame.GetTitleBox();
    // The whole box, x 10 to 169 and y 5 to 24, lies left of the colour border and above the clear
    // band, so a single colour is enough to compare with.
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            ASSERT_EQ(frame.GetLayeredContent().PixelAt(x, y), kLeft) << x << "," << y;
        }
    }
}

TEST_F(CommonDlgTest, TheTitleIsDrawnInItsBox) {
    TitledFrame frame("Lexmora 登录");
    ASSERT_TRUE(frame.Create());
    EXPECT_EQ(frame.GetTitleBox(), (platform::Rect{10, 5, 160, 20}));
    auto [changed, outside] = TitlePixels(frame, frame.GetTitleBox());
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(CommonDlgTest, SetTitleOriginTakesTopThenLeft) {
    TitledFrame frame("Lexmora", true);
    ASSERT_TRUE(frame.Create());
    EXPECT_EQ(frame.GetTitleBox(), (platform::Rect{5, 10, 160, 20}));
    auto [changed, outside] = TitlePixels(frame, frame.GetTitleBox());
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(CommonDlgTest, ALongTitleIsCutAtTheBoxsEdges) {
    TitledFrame frame(std::string(60, 'M') + "学习学习学习");
    ASSERT_TRUE(frame.Create());
    const platform::Rect box = frame.GetTitleBox();
    EXPECT_EQ(TitlePixels(frame, box).second, 0);
    // One line that runs up to the right edge, not wrapped below it.
    EXPECT_GT(TitlePixels(frame, {box.x + box.width - 8, box.y, 8, box.height}).first, 0);
}

// The convention of the frames' parts: 5 minimises, 6 closes.
TEST_F(CommonDlgTest, PartsFiveAndSixMinimiseAndClose) {
    TitledFrame frame;
    // Posted before DoModal, so both wait in the queue until the modal run handles them. Minimise
    // goes first because close ends that run.
    platform::PostMessage(frame.Handle(), WM_PNGBTN_DOWN, CCommonDlg::kMinimizePart, 0);
    platform::PostMessage(frame.Handle(), WM_PNGBTN_DOWN, CCommonDlg::kClosePart, 0);
    EXPECT_EQ(frame.DoModal(), platform::IDCANCEL);
    EXPECT_TRUE(frame.IsIconic());
    EXPECT_FALSE(frame.IsCreated()) << "a modal frame's window goes when its run ends";
}

}  // namespace

namespace {

// A page window inside a frame is part of the frame, not a window of its own.
class ChildOfFrame : public CDialog {
public:
    explicit ChildOfFrame(platform::HWND parent) : CDialog(parent) {}
    bool IsChildWindow() const override { return true; }
};

TEST_F(CommonDlgTest, EveryToplevelFrameShowsTheProgramsIcon) {
    // SetUp writes no icon, so this test adds one, and does so before the frame is created.
    skin.WritePng("lexmora.png", 48, 48, kLeft);
    TitledFrame frame;
    frame.Create();
    ASSERT_EQ(frame.GetIcon().Width(), 48);
    EXPECT_EQ(frame.GetIcon().PixelAt(10, 10), kLeft);
    ChildOfFrame child(frame.Handle());
    child.Create(frame.Handle());
    EXPECT_TRUE(child.GetIcon().IsEmpty()) << "a child window has no icon of its own";
}

TEST_F(CommonDlgTest, WithoutAnIconImageAFrameStillOpens) {
    TitledFrame frame;
    EXPECT_TRUE(frame.Create());
    EXPECT_TRUE(frame.GetIcon().IsEmpty());
}

}  // namespace
