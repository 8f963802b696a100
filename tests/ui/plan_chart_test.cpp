// The plan chart (CPanel) and its caption (CDispTxt): where the lumps go,
// which lump a point hits, what each value draws, the empty picture, the
// list operations and the tip that follows the mouse.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/InputMessages.h"
#include "platform/UiLoop.h"
#include "tests/ui/drawn_host_fixture.h"
#include "tests/ui/skin_fixture.h"
#include "ui/ColorRef.h"
#include "ui/DispTxt.h"
#include "ui/Panel.h"

namespace {

using lexmora_test::ControlHostWindow;
using platform::Point;
using platform::Rect;

constexpr std::uint32_t kBlue = 0xFF1E64C8;
constexpr std::uint32_t kYellow = 0xFFF0C814;
constexpr std::uint32_t kRed = 0xFFD23C3C;
constexpr std::uint32_t kGreen = 0xFF28A050;
constexpr std::uint32_t kEmpty = 0xFF909090;  // the empty-chart picture
constexpr std::uint32_t kLeftEdge = 0xFF203040;
constexpr std::uint32_t kBottomEdge = 0xFF405060;
constexpr std::uint32_t kGround = ui::ArgbOf(ui::kPlanGround);

constexpr Rect kChart{0, 20, 202, 178};  // in the host, as the plan view places it

// ---- Layout ----

struct LumpCase {
    int width;      // of the chart
    int index;      // of the lump, 0 = first after the anchor
    Rect expected;  // in chart coordinates
};

std::ostream& operator<<(std::ostream& out, const LumpCase& c) {
    return out << "width " << c.width << " lump " << c.index;
}

class LumpLayoutTest : public ::testing::TestWithParam<LumpCase> {};

TEST_P(LumpLayoutTest, LumpsStandAtAPitchOfTwelveInRows) {
    const LumpCase& c = GetParam();
    ui::LumpLayout layout({5, 0, c.width - 5, 178});
    Rect rect;
    for (int i = 0; i <= c.index; ++i) rect = layout.Next();
    EXPECT_EQ(rect, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, LumpLayoutTest,
                         ::testing::Values(LumpCase{202, 0, {6, 1, 11, 11}},     // the first lump
                                           LumpCase{202, 1, {18, 1, 11, 11}},    // the pitch is 12
                                           LumpCase{202, 15, {186, 1, 11, 11}},  // the last of 16 in a row
                                           LumpCase{202, 16, {6, 13, 11, 11}},   // the next row
                                           LumpCase{202, 17, {18, 13, 11, 11}},
                                           LumpCase{202, 32, {6, 25, 11, 11}},  // the third row
                                           LumpCase{100, 6, {78, 1, 11, 11}},   // 7 in a narrower row
                                           LumpCase{100, 7, {6, 13, 11, 11}}));

// ---- The chart in its host ----

class PlanChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        skin.WritePng("blue.png", 11, 11, kBlue);
        skin.WritePng("yellow.png", 11, 11, kYellow);
        skin.WritePng("red.png", 11, 11, kRed);
        skin.WritePng("green.png", 11, 11, kGreen);
        skin.WritePng("noColorLump.png", 4, 4, kEmpty);
        skin.WritePng("rightBg_top.png", 2, 4, kLeftEdge);
        skin.WritePng("rihtBg_botom.png", 4, 2, kBottomEdge);
        host.controls.Add(panel);
        panel.MoveWindow(kChart);
    }

    // Head, anchor, then the items with these values, as the plan view fills it.
    void Fill(const std::vector<int>& values) {
        panel.Clear();
        panel.EnableToolTips();
        tagPanelItem* last = panel.AddItem("Root", "", 0, CPanel::TVI_ROOT(), false);
        for (std::size_t i = 0; i < values.size(); ++i) {
            last = panel.AddItem("w" + std::to_string(i), "word" + std::to_string(i), values[i], last, false);
        }
        panel.Invalidate();
    }

    // The colour in the middle of lump i (host coordinates).
    std::uint32_t LumpColour(int i) const {
        ui::LumpLayout layout({5, 0, kChart.width - 5, kChart.height});
        Rect rect;
        for (int n = 0; n <= i; ++n) rect = layout.Next();
        return host.PixelAt(kChart.x + rect.x + 5, kChart.y + rect.y + 5);
    }

    void MoveTo(int x, int y) { host.Mouse(platform::WM_MOUSEMOVE, kChart.x + x, kChart.y + y); }

    platform::ScopedUiLoop loop;
    lexmora_test::TempSkin skin;
    ControlHostWindow host{202, 198};
    CPanel panel;
};

TEST_F(PlanChartTest, EachValueDrawsItsLumpAndOtherValuesKeepTheirPlace) {
    Fill({0, 1, 2, 3, 4, 3});
    EXPECT_EQ(LumpColour(0), kBlue);
    EXPECT_EQ(LumpColour(1), kYellow);
    EXPECT_EQ(LumpColour(2), kRed);
    EXPECT_EQ(LumpColour(3), kGreen);
    EXPECT_EQ(LumpColour(4), kGround);  // value 4: no lump
    EXPECT_EQ(LumpColour(5), kGreen);   // but the next one stands after its place
    EXPECT_EQ(panel.FindItem("w4")->rectangle, (Rect{54, 1, 11, 11}));
}

TEST_F(PlanChartTest, TheAnchorIsNeverDrawnAndAnEmptyListDrawsOnlyGroundAndEdges) {
    Fill({});
    EXPECT_EQ(host.PixelAt(kChart.x + 11, kChart.y + 6), kGround);  // where a first lump would be
    EXPECT_TRUE(panel.FindItem("Root")->rectangle == Rect{});
    EXPECT_EQ(host.PixelAt(kChart.x + 0, kChart.y + 50), kLeftEdge);
    EXPECT_EQ(host.PixelAt(kChart.x + 1, kChart.y + 50), kLeftEdge);
    EXPECT_EQ(host.PixelAt(kChart.x + 2, kChart.y + 50), kGround);
    EXPECT_EQ(host.PixelAt(kChart.x + 100, kChart.y + kChart.height - 1), kBottomEdge);
    EXPECT_EQ(host.PixelAt(kChart.x + 100, kChart.y + kChart.height - 3), kGround);
    EXPECT_EQ(host.PixelAt(10, 10), ControlHostWindow::kGround);  // nothing above the chart
}

TEST_F(PlanChartTest, DrawModeOneDrawsOnlyTheEmptyPictureWhateverTheListHolds) {
    Fill({3, 3, 3});
    panel.SetDrawMode(1);
    panel.Invalidate();
    EXPECT_EQ(LumpColour(0), kEmpty);
    EXPECT_EQ(host.PixelAt(kChart.x + 150, kChart.y + 100), kEmpty);
    EXPECT_EQ(host.PixelAt(kChart.x + 0, kChart.y + 100), kLeftEdge);  // the edges still go over it
}

TEST_F(PlanChartTest, LumpsBelowTheChartAreCutOff) {
    std::vector<int> many(16 * 20, 3);  // 20 rows of 12 pixels: more than 178
    Fill(many);
    // The host below the chart stays as it was (the chart ends at its bottom).
    ControlHostWindow tall(202, 260);
    CPanel second;
    tall.controls.Add(second);
    second.MoveWindow({0, 0, 202, 100});
    tagPanelItem* last = second.AddItem("Root", "", 0, nullptr, false);
    for (int i = 0; i < 16 * 12; ++i) last = second.AddItem("x" + std::to_string(i), "", 3, last, false);
    second.Invalidate();
    EXPECT_EQ(tall.PixelAt(10, 101), ControlHostWindow::kGround);
    EXPECT_EQ(tall.PixelAt(10, 150), ControlHostWindow::kGround);
    EXPECT_EQ(tall.PixelAt(11, 90), kGreen);
}

struct HitCase {
    Point at;          // chart coordinates
    const char* item;  // "" = none
};

TEST_F(PlanChartTest, HitTestFindsTheLumpUnderThePoint) {
    Fill(std::vector<int>(20, 0));
    const HitCase cases[] = {
        {{6, 1}, "w0"},                    // top-left corner of the first lump
        {{16, 11}, "w0"},                  // its bottom-right pixel
        {{17, 5}, ""},                     // the gap after it
        {{18, 5}, "w1"},   {{6, 12}, ""},  // the gap below the first row
        {{6, 13}, "w16"},                  // the second row
        {{0, 0}, ""},                      // the edge
        {{197, 5}, ""},                    // beyond the last lump of the row
        {{196, 5}, "w15"},
    };
    for (const HitCase& c : cases) {
        const tagPanelItem* hit = panel.HitTest(c.at, panel.Head()->next.get());
        EXPECT_EQ(hit ? hit->name : std::string(), c.item) << c.at.x << "," << c.at.y;
    }
}

TEST_F(PlanChartTest, AddingAfterTheHeadReplacesTheWholeList) {
    Fill({0, 0, 0});
    tagPanelItem* again = panel.AddItem("Root", "", 0, CPanel::TVI_ROOT(), true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(panel.Head()->next.get(), again);
    EXPECT_EQ(again->next, nullptr);
    EXPECT_EQ(panel.FindItem("w0"), nullptr);
}

TEST_F(PlanChartTest, AddingAfterAnItemNotInTheListAddsNothing) {
    Fill({0});
    tagPanelItem stranger;
    EXPECT_EQ(panel.AddItem("x", "", 0, &stranger, false), nullptr);
    EXPECT_EQ(panel.FindItem("x"), nullptr);
    EXPECT_NE(panel.FindItem("w0"), nullptr);
}

TEST_F(PlanChartTest, SetItemValueRecoloursTheFirstItemOfThatNameOnly) {
    Fill({0, 0});
    const int before = host.paints;
    panel.SetItemValue("w1", 3);
    EXPECT_EQ(LumpColour(1), kGreen);
    EXPECT_EQ(LumpColour(0), kBlue);
    EXPECT_GT(host.paints, before);
    const int painted = host.paints;
    panel.SetItemValue("nothing", 3);  // a word the chart does not show
    panel.SetItemValue("", 3);
    EXPECT_EQ(host.paints, painted);
    EXPECT_EQ(LumpColour(0), kBlue);
}

TEST_F(PlanChartTest, TheTipSaysTheItemsTextAndWhatItsColourMeans) {
    Fill({0, 1, 2, 3, 7});
    const std::vector<std::string> expected = {"word0 没学", "word1 没学", "word2 没记住", "word3 记住了",
                                               "word4 没学"};
    for (int i = 0; i < 5; ++i) {
        const tagPanelItem* item = panel.FindItem("w" + std::to_string(i));
        MoveTo(item->rectangle.x + 3, item->rectangle.y + 3);
        const auto tip = host.ToolTipAt({kChart.x + item->rectangle.x + 3, kChart.y + item->rectangle.y + 3});
        EXPECT_EQ(tip.value_or("none"), expected[i]) << i;
        EXPECT_EQ(panel.HoveredItem(), item);
    }
}

TEST_F(PlanChartTest, BetweenLumpsNoNewTipShows) {
    Fill({3, 3});
    MoveTo(8, 4);   // on the first lump
    MoveTo(17, 4);  // the gap
    EXPECT_EQ(host.ToolTipAt({kChart.x + 17, kChart.y + 4}), std::nullopt);
    EXPECT_EQ(panel.HoveredItem(), panel.FindItem("w0"));
    EXPECT_EQ(host.ToolTipAt({kChart.x + 8, kChart.y + 4}).value_or(""), "word0 记住了");
}

TEST_F(PlanChartTest, NoTipBeforeTipsAreEnabledAndNoneAfterClear) {
    tagPanelItem* last = panel.AddItem("Root", "", 0, nullptr, false);
    panel.AddItem("w0", "apple", 3, last, true);
    MoveTo(8, 4);
    EXPECT_EQ(host.ToolTipAt({kChart.x + 8, kChart.y + 4}), std::nullopt);
    panel.EnableToolTips();
    MoveTo(9, 4);
    EXPECT_EQ(host.ToolTipAt({kChart.x + 9, kChart.y + 4}).value_or(""), "apple 记住了");
    panel.Clear();
    EXPECT_EQ(host.ToolTipAt({kChart.x + 9, kChart.y + 4}), std::nullopt);
    EXPECT_EQ(panel.HoveredItem(), nullptr);
    EXPECT_EQ(panel.Head()->next, nullptr);
}

TEST_F(PlanChartTest, ARecolouredLumpUnderTheMouseGetsItsNewWord) {
    Fill({0});
    MoveTo(8, 4);
    panel.SetItemValue("w0", 2);
    MoveTo(9, 4);
    EXPECT_EQ(host.ToolTipAt({kChart.x + 9, kChart.y + 4}).value_or(""), "word0 没记住");
}

TEST_F(PlanChartTest, ChangesInABatchPaintTheHostOnceAndOnlyIfAnythingChanged) {
    Fill({0, 0, 0});
    const int before = host.paints;
    {
        const ui::DrawnControls::Batch batch(host.controls);
        panel.SetItemValue("w0", 3);
        panel.SetItemValue("w1", 2);
        panel.MoveWindow({0, 20, 202, 170});
        EXPECT_EQ(host.paints, before);
    }
    EXPECT_EQ(host.paints, before + 1);
    EXPECT_EQ(LumpColour(0), kGreen);
    {
        const ui::DrawnControls::Batch batch(host.controls);
        panel.SetItemValue("nothing", 3);
    }
    EXPECT_EQ(host.paints, before + 1);
}

TEST_F(PlanChartTest, AThousandItemsComeAndGoWithoutTrouble) {
    std::vector<int> values(5000, 3);
    Fill(values);
    EXPECT_NE(panel.FindItem("w4999"), nullptr);
    panel.Clear();  // frees them one by one
    EXPECT_EQ(panel.FindItem("w4999"), nullptr);
}

// ---- The caption ----

class CaptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        skin.WritePng("rightBg_top.png", 2, 4, kLeftEdge);
        host.controls.Add(caption);
    }

    // Pixels that are neither ground nor edge in the rows of the band, left of `right`.
    int InkInRows(int top, int bottom, std::uint32_t ground, int right = 150) const {
        int ink = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 2; x < right; ++x) {
                const std::uint32_t p = host.PixelAt(x, y);
                if (p != ground && p != kLeftEdge) ++ink;
            }
        }
        return ink;
    }

    platform::ScopedUiLoop loop;
    lexmora_test::TempSkin skin;
    ControlHostWindow host{202, 120};
    CDispTxt caption;
};

TEST_F(CaptionTest, BoldTextOnTheLightGroundWithTheLeftEdge) {
    caption.SetText("本单元单词学习状态");
    caption.MoveWindow({0, 0, 150, 20});
    EXPECT_EQ(host.PixelAt(140, 2), kGround);
    EXPECT_EQ(host.PixelAt(0, 10), kLeftEdge);
    EXPECT_GT(InkInRows(5, 18, kGround), 40);
    EXPECT_EQ(InkInRows(0, 4, kGround), 0);                        // the text starts 5 pixels down
    EXPECT_EQ(host.PixelAt(160, 10), ControlHostWindow::kGround);  // nothing beyond the control
}

TEST_F(CaptionTest, WithoutABackgroundTheHostShowsThrough) {
    caption.SetBkColor(ui::kTransparentColour);
    caption.SetText("本单元");
    caption.MoveWindow({0, 0, 150, 20});
    EXPECT_EQ(host.PixelAt(140, 2), ControlHostWindow::kGround);
    EXPECT_EQ(host.PixelAt(1, 2), kLeftEdge);
}

TEST_F(CaptionTest, ALongTextWrapsAtWordBreaksAndIsCutAtTheBottom) {
    caption.SetText("plan plan plan plan plan plan plan plan plan plan plan plan plan plan plan plan plan plan");
    caption.MoveWindow({0, 0, 150, 40});
    EXPECT_GT(InkInRows(5, 19, kGround), 20);                           // the first line
    EXPECT_GT(InkInRows(20, 36, kGround), 20);                          // the text went on in the next line
    EXPECT_EQ(InkInRows(40, 120, ControlHostWindow::kGround, 200), 0);  // nothing below the control
}

}  // namespace
