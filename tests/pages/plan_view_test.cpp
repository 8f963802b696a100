// The plan progress view: the days of the plan with their colours, the
// re-plan of missed words when it starts, a unit's words, the plan link's
// text and click, and what it does when its data cannot be read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "pages/DispScheme_View.h"
#include "pages/PlanCheck.h"
#include "pages/WindowMessages.h"
#include "platform/InputMessages.h"
#include "tests/pages/plan_fixture.h"
#include "ui/ColorRef.h"

namespace {

using plan_test::BookSpec;
using plan_test::PlanTest;
using plan_test::UnitCode;
using plan_test::WordCode;

class PlanViewTest : public PlanTest {
protected:
    // The view as the main window makes it: created, laid out, placed.
    std::unique_ptr<CDispScheme_View> OpenView() {
        auto view = std::make_unique<CDispScheme_View>();
        view->SetMainWnd(main_.Handle());
        EXPECT_TRUE(view->Create(main_.Handle()));
        view->MoveView({0, 0, CDispScheme_View::kWidth, CDispScheme_View::kHeight});
        view->MoveWindow(590, 85, CDispScheme_View::kWidth, CDispScheme_View::kHeight);
        view->ShowWindow(true);
        return view;
    }

    // The items after the anchor: name -> value.
    static std::vector<std::pair<std::string, int>> Lumps(CDispScheme_View& view) {
        std::vector<std::pair<std::string, int>> lumps;
        tagPanelItem* anchor = view.Chart().Head()->next.get();
        EXPECT_TRUE(anchor && anchor->name == "Root");
        for (tagPanelItem* it = anchor ? anchor->next.get() : nullptr; it; it = it->next.get()) {
            lumps.emplace_back(it->name, it->value);
        }
        return lumps;
    }

    // A plan of `days` days from the start with perDay words a day, as the editor stores it.
    void MakePlan(const std::string& start, int days) {
        const plandays::DayNumber first = *plandays::ParseDay(start);
        CDBAccess db;
        db.OpenUserBookDb(UserFile("userbook.db"));
        ASSERT_EQ(db.CreateBookPlan("pep3a", pages::NoonOfDay(first), pages::NoonOfDay(first + days - 1)), days);
    }

    // Marks done the first n words planned for the day.
    void MarkDone(const std::string& day, int n) {
        Exec(
            "update WordInfo set task_status=1 where rowid in (select rowid from WordInfo where study_date=? "
            "order by rowid limit ?)",
            {day, std::int64_t{n}});
    }

    std::optional<std::string> TipOver(CDispScheme_View& view, const std::string& item) {
        const tagPanelItem* lump = view.Chart().FindItem(item);
        if (!lump) return std::nullopt;
        const platform::Rect chart = view.Chart().GetWindowRect();
        const platform::Point at{chart.x + lump->rectangle.x + 4, chart.y + lump->rectangle.y + 4};
        platform::SendMessage(view.Handle(), platform::WM_MOUSEMOVE, 0, platform::Param::Of(at));
        return view.ToolTipAt(at);
    }
};

TEST_F(PlanViewTest, ATextbookWithoutAPlanShowsTheEmptyChartAndOffersToCreateOne) {
    AddTextbook({.unitWords = {20}});
    auto view = OpenView();
    EXPECT_EQ(view->Chart().GetDrawMode(), 1);
    EXPECT_TRUE(Lumps(*view).empty());
    EXPECT_EQ(view->GetLinkText(), "创建计划");
    EXPECT_EQ(view->PlanLink().ShownText(), "创建计划");
    EXPECT_EQ(view->Caption().GetText(), "本单元单词学习状态");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(PlanViewTest, EachPlanDayGetsItsColour) {
    AddTextbook({.unitWords = {20}});
    MakePlan("2013-05-06", 4);  // today is 2013-05-06
    MarkDone("2013-05-06", 5);
    MarkDone("2013-05-07", 2);
    auto view = OpenView();
    EXPECT_EQ(view->Chart().GetDrawMode(), 0);
    const std::vector<std::pair<std::string, int>> expected = {
        {"2013-05-06", 3}, {"2013-05-07", 2}, {"2013-05-08", 0}, {"2013-05-09", 0}};
    EXPECT_EQ(Lumps(*view), expected);
    EXPECT_EQ(view->GetLinkText(), "修改计划");
    EXPECT_EQ(TipOver(*view, "2013-05-06").value_or("none"), " 记住了");
    EXPECT_EQ(TipOver(*view, "2013-05-07").value_or("none"), " 没记住");
    EXPECT_EQ(TipOver(*view, "2013-05-08").value_or("none"), " 没学");
}

// Missed words move onto the days left, today first; done words stay where
// they were, and a second start on the same day moves nothing again.
TEST_F(PlanViewTest, MissedWordsMoveOnToTheDaysLeftOncePerStart) {
    AddTextbook({.unitWords = {16, 16, 3}});
    MakePlan("2013-05-03", 7);  // 35 words, 5 a day, to 2013-05-09
    MarkDone("2013-05-03", 5);
    MarkDone("2013-05-04", 3);
    auto view = OpenView();
    const std::map<std::string, int> moved = {{"2013-05-03", 5}, {"2013-05-04", 3}, {"2013-05-06", 6},
                                              {"2013-05-07", 6}, {"2013-05-08", 6}, {"2013-05-09", 9}};
    EXPECT_EQ(WordsPerDay(), moved);
    const std::vector<std::pair<std::string, int>> lumps = {{"2013-05-03", 3}, {"2013-05-04", 3}, {"2013-05-05", 2},
                                                            {"2013-05-06", 2}, {"2013-05-07", 0}, {"2013-05-08", 0},
                                                            {"2013-05-09", 0}};
    EXPECT_EQ(Lumps(*view), lumps);
    view.reset();
    auto again = OpenView();
    EXPECT_EQ(WordsPerDay(), moved);
}

TEST_F(PlanViewTest, TheLinkSaysWhetherTheCurrentTextbookHasAPlan) {
    struct Case {
        const char* start;
        const char* end;
        const char* link;
    };
    AddTextbook({.unitWords = {20}});
    for (const Case& c : {Case{"", "", "创建计划"}, Case{"2013-05-06", "", "修改计划"},
                          Case{"", "2013-05-09", "修改计划"}, Case{"2013-05-06", "2013-05-09", "修改计划"}}) {
        StorePlan("pep3a", c.start, c.end);
        auto view = OpenView();
        EXPECT_EQ(view->GetLinkText(), c.link) << c.start << "/" << c.end;
    }
}

TEST_F(PlanViewTest, WithNoCurrentTextbookTheLinkOffersToCreateAPlan) {
    AddTextbook({.code = "pep4b", .unitWords = {10}, .current = false});
    StorePlan("pep4b", "2013-05-06", "2013-05-07");
    auto view = OpenView();
    EXPECT_EQ(view->GetLinkText(), "创建计划");
}

TEST_F(PlanViewTest, AClickOnTheLinkAsksTheMainWindowForTheEditorWithItsText) {
    AddTextbook({.unitWords = {20}});
    auto view = OpenView();
    StorePlan("pep3a", "2013-05-06", "2013-05-09");  // made meanwhile: the click brings the link up to date
    const platform::Rect link = view->PlanLink().GetWindowRect();
    const platform::Point at{link.x + 3, link.y + 3};
    for (const unsigned msg : {platform::WM_MOUSEMOVE, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP}) {
        platform::SendMessage(view->Handle(), msg, 0, platform::Param::Of(at));
    }
    const auto asked = main_.Of(WM_CREATEPLAN);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "修改计划");
    EXPECT_EQ(view->GetCursor(), platform::Cursor::Hand);
    // The link sits in the caption's row, above the first row of lumps.
    EXPECT_GE(link.x, 0);
    EXPECT_LE(link.x + link.width, CDispScheme_View::kWidth);
    EXPECT_LE(link.y + link.height, view->Chart().GetWindowRect().y + 1);
}

// Where the text of a part of the view shows: the box of its pixels that are
// far from the view's ground.
struct Ink {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool Found() const { return right >= 0; }
};

Ink InkIn(const platform::Image& look, const platform::Rect& area, std::uint32_t ground) {
    Ink ink;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, look.Height()); ++y) {
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, look.Width()); ++x) {
            const std::uint32_t p = look.PixelAt(x, y);
            int distance = 0;
            for (int shift : {0, 8, 16}) distance += std::abs(int((p >> shift) & 0xFF) - int((ground >> shift) & 0xFF));
            if (distance < 120) continue;
            ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x), std::max(ink.bottom, y)};
        }
    }
    return ink;
}

// The caption and the link share one line: their texts' feet level, the
// link's text clear of the view's top edge and apart from the caption's.
TEST_F(PlanViewTest, TheLinkStandsOnTheCaptionsLineWithRoomAroundIt) {
    AddTextbook({.unitWords = {20}});
    auto view = OpenView();
    view->SetBackgroundBrush();
    const platform::Image& look = view->GetLayeredContent();
    const platform::Rect caption = view->Caption().GetWindowRect();
    const platform::Rect link = view->PlanLink().GetWindowRect();
    const std::uint32_t ground = ui::ArgbOf(ui::kPlanGround);
    // Left of the link, past the caption's edge strip.
    const Ink captionInk = InkIn(look, {caption.x + 3, caption.y, link.x - caption.x - 3, caption.height}, ground);
    const Ink linkInk = InkIn(look, link, ground);
    ASSERT_TRUE(captionInk.Found() && linkInk.Found());
    SCOPED_TRACE("caption's text " + std::to_string(captionInk.left) + "-" + std::to_string(captionInk.right) + " x " +
                 std::to_string(captionInk.top) + "-" + std::to_string(captionInk.bottom) + ", link's " +
                 std::to_string(linkInk.left) + "-" + std::to_string(linkInk.right) + " x " +
                 std::to_string(linkInk.top) + "-" + std::to_string(linkInk.bottom));
    EXPECT_NEAR(linkInk.bottom, captionInk.bottom, 1) << "the link's text is off the caption's line";
    EXPECT_GE(linkInk.top, 4) << "the link's text touches the view's top edge";
    EXPECT_GE(linkInk.left - captionInk.right, 16) << "the caption's text runs into the link's";
}

TEST_F(PlanViewTest, AUnitsWordsShowWhetherTheyAreKnown) {
    AddTextbook({.unitWords = {4, 3}, .wordStates = {0, 1, 1, 0, 1, 1, 1}});
    const std::string unit = UnitCode("pep3a", 0);
    AddUnfamiliarWord(WordCode(unit, 0), unit);  // not studied yet: still blue
    AddUnfamiliarWord(WordCode(unit, 1), unit);
    auto view = OpenView();
    view->ShowUnitPlan(unit);
    const std::vector<std::pair<std::string, int>> expected = {
        {WordCode(unit, 0), 0}, {WordCode(unit, 1), 2}, {WordCode(unit, 2), 3}, {WordCode(unit, 3), 0}};
    EXPECT_EQ(Lumps(*view), expected);
    EXPECT_EQ(view->Chart().GetDrawMode(), 0);
    EXPECT_EQ(TipOver(*view, WordCode(unit, 1)).value_or("none"), "word2 没记住");
    EXPECT_EQ(TipOver(*view, WordCode(unit, 2)).value_or("none"), "word3 记住了");
    // A word's result as the study window reports it.
    view->SetItemValue(WordCode(unit, 1), 3);
    EXPECT_EQ(view->Chart().FindItem(WordCode(unit, 1))->value, 3);
    view->SetItemValue("pep3a_unit_00002_01", 2);  // a word of another unit changes nothing
    EXPECT_EQ(Lumps(*view).size(), 4u);
}

TEST_F(PlanViewTest, AWordTheFileLacksShowsWithoutSpelling) {
    AddTextbook({.unitWords = {2}, .wordStates = {1, 1}});
    const std::string unit = UnitCode("pep3a", 0);
    Exec("insert into WordInfo values(?,1,?,'',0)", {unit + "_99", unit});
    auto view = OpenView();
    view->ShowUnitPlan(unit);
    EXPECT_EQ(TipOver(*view, unit + "_99").value_or("none"), " 记住了");
}

TEST_F(PlanViewTest, AnUnknownUnitShowsTheEmptyChart) {
    AddTextbook({.unitWords = {4}});
    MakePlan("2013-05-06", 1);
    auto view = OpenView();
    ASSERT_EQ(Lumps(*view).size(), 1u);
    for (const char* unit : {"pep9z_unit_00001", "pep3a"}) {
        view->ShowUnitPlan(unit);
        EXPECT_EQ(view->Chart().GetDrawMode(), 1) << unit;
        EXPECT_EQ(view->Chart().Head()->next, nullptr) << unit;
    }
    EXPECT_TRUE(Reports().empty());
}

// No unit, as the main window asks once the plan editor has closed: the
// plan's days at once, or the empty chart while there is no plan.
TEST_F(PlanViewTest, WithoutAUnitThePlansDaysShow) {
    AddTextbook({.unitWords = {20}});
    auto view = OpenView();
    const std::string unit = UnitCode("pep3a", 0);
    view->ShowUnitPlan(unit);
    view->ShowUnitPlan("");
    EXPECT_EQ(view->Chart().GetDrawMode(), 1);
    EXPECT_TRUE(Lumps(*view).empty());
    EXPECT_EQ(view->GetLinkText(), "创建计划");

    MakePlan("2013-05-06", 4);  // the editor stores it
    view->ShowUnitPlan(unit);
    view->ShowUnitPlan("");
    EXPECT_EQ(view->Chart().GetDrawMode(), 0);
    const std::vector<std::pair<std::string, int>> days = {
        {"2013-05-06", 2}, {"2013-05-07", 0}, {"2013-05-08", 0}, {"2013-05-09", 0}};
    EXPECT_EQ(Lumps(*view), days);
    EXPECT_EQ(view->GetLinkText(), "修改计划");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(PlanViewTest, WithoutTextbooksUnitsShowTheEmptyChart) {
    auto view = OpenView();
    view->ShowUnitPlan("pep3a_unit_00001");
    EXPECT_EQ(view->Chart().GetDrawMode(), 1);
    EXPECT_EQ(view->GetLinkText(), "创建计划");
}

TEST_F(PlanViewTest, TheGroundTurnsLightOnRedraw) {
    auto view = OpenView();
    const auto ground = [&] { return view->GetLayeredContent().PixelAt(CDispScheme_View::kWidth - 1, 2); };
    EXPECT_EQ(ground(), 0xFFFFFFFFu);
    view->SetBackgroundBrush();
    EXPECT_EQ(ground(), ui::ArgbOf(ui::kPlanGround));
    EXPECT_EQ(view->GetLayeredContent().Width(), CDispScheme_View::kWidth);
    EXPECT_EQ(view->GetLayeredContent().Height(), CDispScheme_View::kHeight);
}

// The user's userbook.db cannot be opened (a folder stands in its place):
// the view says so through the error reports and still shows its chart.
TEST_F(PlanViewTest, DataThatCannotBeReadIsReportedAndTheChartStaysEmpty) {
    session_->CloseDb();
    std::filesystem::remove(UserFile("userbook.db"));
    std::filesystem::create_directories(UserFile("userbook.db"));
    auto view = OpenView();
    EXPECT_EQ(view->Chart().GetDrawMode(), 1);
    EXPECT_EQ(view->GetLinkText(), "创建计划");
    EXPECT_FALSE(Reports().empty());
    view->ShowUnitPlan("pep3a_unit_00001");
    EXPECT_EQ(view->Chart().GetDrawMode(), 1);
}

}  // namespace
