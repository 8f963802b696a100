/*
 * Drives a CPngBtn through window messages and direct calls and checks which of its images it
 * shows, what size it takes and what its owner is told. The fixture writes one image per state to
 * a temporary skin and creates the owner, while the tests create the part themselves, so paths and
 * positions can be set first. Messages go straight to the part, then the loop is run so that
 * posted clicks reach the owner's list before the checks. The text tests reuse the fixture with a
 * plain label image and count the pixels that differ from its colour.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/InputMessages.h"
#include "platform/UiLoop.h"
#include "tests/ui/skin_fixture.h"
#include "ui/FrameMessages.h"
#include "ui/PngBtn.h"

namespace {

using lexmora_test::Opaque;
using platform::Param;

// The images differ in size as well as colour, so a part that changes its picture but keeps its
// old window size is noticed too.
constexpr std::uint32_t kNormal = 0xFFC00000;   // red, 40 × 20
constexpr std::uint32_t kPressed = 0xFF00C000;  // green, 42 × 22
constexpr std::uint32_t kHover = 0xFF0000C0;    // blue, 44 × 24

// The part's owner: notes every WM_PNGBTN_DOWN.
class Owner : public CDialog {
public:
    struct Click {
        std::int64_t index;
        std::int64_t lParam;
    };
    platform::LRESULT OnMessage(unsigned msg, const Param& wParam, const Param& lParam) override {
        // The message is noted first and still passed on, so the base dialog handles it as usual.
        if (msg == WM_PNGBTN_DOWN) clicks.push_back({wParam.Int(), lParam.Int()});
        return CDialog::OnMessage(msg, wParam, lParam);
    }
    std::vector<Click> clicks;
};

class PngBtnTest : public ::testing::Test {
protected:
    void SetUp() override {
        skin.WritePng("btn1.png", 40, 20, kNormal);
        skin.WritePng("btn2.png", 42, 22, kPressed);
        skin.WritePng("btn3.png", 44, 24, kHover);
        owner.Create();
        part.SetImageSet(skin.Img("btn"));  // btn1, btn2 and btn3.png: every case below tells them apart
        // An arbitrary non-zero index, which the owner must get back with each click.
        part.SetIndex(7);
    }

    void Send(unsigned msg) {
        // The point (3, 3) lies inside all three images, the smallest being 40 × 20.
        part.OnMessage(msg, 0, Param::Of(platform::Point{3, 3}));
        loop->RunPending();
    }

    // The colour the part shows, checked against the size of its image.
    std::uint32_t Shown() const {
        // The size checks are EXPECTs because gtest's ASSERT macros cannot be used in a function
        // that returns a value; after a mismatch the colour is still returned.
        const platform::Image& content = part.GetLayeredContent();
        const platform::Rect rect = part.GetWindowRect();
        EXPECT_EQ(rect.width, content.Width());
        EXPECT_EQ(rect.height, content.Height());
        return content.PixelAt(1, 1);
    }

    // Members are destroyed in reverse order: the part goes before its owner, and the loop
    // outlives them all.
    platform::ScopedUiLoop loop;
    lexmora_test::TempSkin skin;
    Owner owner;
    CPngBtn part;
};

TEST_F(PngBtnTest, CreationDrawsTheNormalImageAndTakesItsSize) {
    // The 300 × 200 is wrong on purpose: only the position may survive creation.
    part.MoveWindow(30, 40, 300, 200);
    ASSERT_TRUE(part.Create(owner.Handle()));
    EXPECT_EQ(part.GetWindowRect(), (platform::Rect{30, 40, 40, 20})) << "position kept, size from the image";
    EXPECT_EQ(Shown(), kNormal);
    EXPECT_FALSE(part.Create(owner.Handle())) << "created once";
}

TEST_F(PngBtnTest, APartCreatedBeforeItsPathsStaysEmptyUntilAnImageIsDrawn) {
    CPngBtn early;
    ASSERT_TRUE(early.Create(owner.Handle()));
    EXPECT_TRUE(early.GetLayeredContent().IsEmpty());
    early.OnMessage(platform::WM_MOUSEMOVE, 0, 0);
    EXPECT_TRUE(early.GetLayeredContent().IsEmpty()) << "no hover path either";

    early.SetNormalImage(skin.Img("btn1.png"));
    // Setting the path is followed by Reset(), which draws the normal image in a part that already
    // exists.
    early.Reset();
    EXPECT_EQ(early.GetLayeredContent().PixelAt(0, 0), kNormal);
}

TEST_F(PngBtnTest, AMissingOrBrokenPngGivesAnEmptyPart) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a part reads it. missing1.png is never written.
    std::ofstream(skin.Img("broken1.png")) << "not a png";
    for (const std::string& path : {skin.Img("missing1.png"), skin.Img("broken1.png")}) {
        CPngBtn empty;
        empty.SetNormalImage(path);
        empty.SetHoverImage(path);
        empty.SetPressedImage(path);
        empty.MoveWindow(5, 5, 50, 50);
        ASSERT_TRUE(empty.Create(owner.Handle()));
        EXPECT_TRUE(empty.GetLayeredContent().IsEmpty()) << path;
        EXPECT_EQ(empty.GetWindowRect(), (platform::Rect{5, 5, 0, 0})) << path;
        for (unsigned msg : {platform::WM_MOUSEMOVE, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP}) {
            empty.OnMessage(msg, 0, 0);
        }
        EXPECT_TRUE(empty.GetLayeredContent().IsEmpty()) << path;
    }
}

// What the part does for each sequence of events: the image it shows
// afterwards and how many clicks its owner was told of.
struct EventCase {
    const char* name;
    std::vector<std::string> events;
    std::uint32_t shown;
    std::size_t clicks;
};

// gtest finds this by argument type and prints the row's name when a case fails.
void PrintTo(const EventCase& c, std::ostream* out) {
    *out << c.name;
}

// PngBtnTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PngBtnEventTable : public PngBtnTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(PngBtnEventTable, ShowsTheImageAndPostsTheClicks) {
    ASSERT_TRUE(part.Create(owner.Handle()));
    // A word that matches none of these sends nothing and reports nothing, so a new row must spell
    // its events exactly as here.
    for (const std::string& event : GetParam().events) {
        if (event == "move") Send(platform::WM_MOUSEMOVE);
        if (event == "hover") Send(platform::WM_MOUSEHOVER);
        if (event == "leave") Send(platform::WM_MOUSELEAVE);
        if (event == "down") Send(platform::WM_LBUTTONDOWN);
        if (event == "up") Send(platform::WM_LBUTTONUP);
        if (event == "reset") part.Reset();
        if (event == "setpressed") part.SetPressed();
    }
    EXPECT_EQ(Shown(), GetParam().shown);
    ASSERT_EQ(owner.clicks.size(), GetParam().clicks);
    for (const Owner::Click& click : owner.clicks) {
        EXPECT_EQ(click.index, 7);
        EXPECT_EQ(click.lParam, 0);
    }
}

// Rows worth comparing: move, leave ends on the normal image, but once down, up has made a click,
// a later leave keeps the hover image until reset. After setpressed, move, hover and leave all
// keep the pressed image, and only the up of a click changes it to hover. The names become part of
// the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Events, PngBtnEventTable,
    ::testing::Values(EventCase{"Moving", {"move"}, kHover, 0}, EventCase{"Resting", {"hover"}, kHover, 0},
                      EventCase{"MovingOff", {"move", "leave"}, kNormal, 0},
                      EventCase{"ButtonHeld", {"move", "down"}, kPressed, 0},
                      EventCase{"ButtonHeldAndMoved", {"down", "move"}, kHover, 0},
                      EventCase{"ReleasedOutside", {"move", "down", "leave"}, kNormal, 0},
                      EventCase{"Click", {"move", "down", "up"}, kHover, 1},
                      EventCase{"ClickThenMoveOff", {"down", "up", "move", "hover", "leave"}, kHover, 1},
                      EventCase{"TwoClicks", {"down", "up", "down", "up"}, kHover, 2},
                      EventCase{"ResetAfterClick", {"down", "up", "reset"}, kNormal, 1},
                      EventCase{"HoverAgainAfterReset", {"down", "up", "reset", "leave", "move"}, kHover, 1},
                      EventCase{"SelectedTabUnderTheMouse", {"setpressed", "move", "hover", "leave"}, kPressed, 0},
                      EventCase{"PressOnASelectedTab", {"setpressed", "down"}, kPressed, 0},
                      EventCase{"ClickOnASelectedTab", {"setpressed", "down", "up"}, kHover, 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PngBtnTest, EveryDrawingGivesThePartItsImagesSize) {
    ASSERT_TRUE(part.Create(owner.Handle()));
    part.MoveWindow(10, 10, 400, 400);
    Send(platform::WM_MOUSEMOVE);
    EXPECT_EQ(part.GetWindowRect(), (platform::Rect{10, 10, 44, 24}));
    part.SetPressed();
    EXPECT_EQ(part.GetWindowRect(), (platform::Rect{10, 10, 42, 22}));
}

TEST_F(PngBtnTest, TheHandCursorOnlyWhenTheIndexMatches) {
    ASSERT_TRUE(part.Create(owner.Handle()));
    EXPECT_EQ(part.OnMessage(platform::WM_SETCURSOR, 0, 0), 1) << "handled either way";
    EXPECT_EQ(part.GetCursor(), platform::Cursor::Default);
    // 7 is the index given in SetUp, so from here on the two match.
    part.SetHandCursorIndex(7);
    EXPECT_EQ(part.OnMessage(platform::WM_SETCURSOR, 0, 0), 1);
    EXPECT_EQ(part.GetCursor(), platform::Cursor::Hand);
}

TEST_F(PngBtnTest, PartsGoWithTheirOwnersWindow) {
    ASSERT_TRUE(part.Create(owner.Handle()));
    owner.DestroyWindow();
    EXPECT_FALSE(part.IsCreated()) << "parts go with their owner's window";
}

// Text drawing: everything the text changes lies inside its box.
class PngBtnTextTest : public PngBtnTest {
protected:
    static constexpr std::uint32_t kBack = 0xFFF0F0F0;

    struct Changed {
        int count = 0;
        int outsideBox = 0;
        int belowFirstLine = 0;  // rows 18 to 22 of the box
    };

    // The setters come before Create because creation draws the label.
    Changed DrawText(const std::string& text, int textWidth) {
        skin.WritePng("label1.png", 200, 40, kBack);
        CPngBtn label;
        label.SetNormalImage(skin.Img("label1.png"));
        label.SetText(text);
        label.SetTextWidth(textWidth);
        label.SetTextColor(0, 0, 0);
        EXPECT_TRUE(label.Create(owner.Handle()));
        const platform::Image& image = label.GetLayeredContent();
        Changed changed;
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) {
                // Any difference from the background counts, so softened glyph edges are included.
                if (image.PixelAt(x, y) == kBack) continue;
                ++changed.count;
                // The box is half open: with a textWidth of 80 the last column inside is kTextLeft
                // + 79.
                bool inside = x >= CPngBtn::kTextLeft && x < CPngBtn::kTextLeft + textWidth && y >= CPngBtn::kTextTop &&
                              y < CPngBtn::kTextTop + CPngBtn::kTextHeight;
                if (!inside) ++changed.outsideBox;
                // Counts from row 18 down across the whole image, so it speaks for the box only
                // when outsideBox is zero.
                if (y >= 18) ++changed.belowFirstLine;
            }
        }
        return changed;
    }
};

TEST_F(PngBtnTextTest, ShortTextStaysOnTheFirstLine) {
    Changed changed = DrawText("开始", 180);
    EXPECT_GT(changed.count, 0);
    EXPECT_EQ(changed.outsideBox, 0);
    EXPECT_EQ(changed.belowFirstLine, 0);
}

TEST_F(PngBtnTextTest, WideTextWrapsInsideTheBoxAndIsCutBelowIt) {
    // The width of 80 is far too small for this sentence on one line, which forces the wrap.
    Changed changed = DrawText("The quick brown fox jumps over the lazy dog again and again", 80);
    EXPECT_GT(changed.belowFirstLine, 0) << "wrapped onto a second line";
    EXPECT_EQ(changed.outsideBox, 0) << "cut at the box's edges";
}

TEST_F(PngBtnTextTest, ALongTextIsStillDrawn) {
    // There is no space to break at, so the test asks only for some ink, all of it inside the box,
    // and not for a number of lines.
    Changed changed = DrawText(std::string(255, 'W'), 180);
    EXPECT_GT(changed.count, 0);
    EXPECT_EQ(changed.outsideBox, 0);
}

TEST_F(PngBtnTextTest, AnEmptyTextDrawsNothing) {
    EXPECT_EQ(DrawText("", 180).count, 0);
}

}  // namespace
