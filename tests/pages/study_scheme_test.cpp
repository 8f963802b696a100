// The study plan editor: its frame, what the page is filled with, and
// which plans "START" stores (the textbook's words over calendar days, the
// rest of the division on the last day) or refuses.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "data/db/StatementError.h"
#include "pages/StudySchemeDlg.h"
#include "pages/StudyScheme_Dlg.h"
#include "pages/WindowMessages.h"
#include "platform/InputMessages.h"
#include "tests/common/ReportLog.h"
#include "tests/pages/plan_fixture.h"

namespace {

using plan_test::BookSpec;
using plan_test::MessageLog;
using plan_test::PageOf;
using plan_test::PlanTest;

// The tests compare these three refusals with the whole text of the message box, so a change of
// wording in the editor has to be made here as well.
constexpr const char* kStartsBeforeToday = "开始时间至少从今天开始，请重新设定！";
constexpr const char* kEndsBeforeStart = "结束时间要在开始时间之后，请重新设定！";
constexpr const char* kTooFew = "每天至少学习5个新词，请重新设定！";

// A test first puts a textbook in the database, then runs the editor through RunEditor or Start,
// and last reads the result back: the stored plan through PlanDates and WordsPerDay, the script
// calls through ArgsOf.
class StudySchemeTest : public PlanTest {
protected:
    using Steps = std::function<void(CStudyScheme_Dlg& frame, platform::FakePage& page)>;

    // The editor opened over the main window with the link's text; the
    // steps run once its page exists, with the page's functions defined as
    // the real page has them and the dates as given.
    std::int64_t RunEditor(const std::string& start, const std::string& end, const Steps& steps) {
        // Each run builds its own editor, so two runs in one test share only the database, the
        // recorded boxes and whatever else the fixture holds.
        CStudyScheme_Dlg frame(main_.Handle());
        frame.SetTitleText("创建计划");
        frame.SetPlanRect(100, 40, 902, 542);
        return RunModal(frame, [&] {
            platform::FakePage& page = PageOf(frame.Page());
            // These functions and the two date getters below are defined before FinishLoad,
            // because the page is filled by the time the steps run: tests with empty steps still
            // find the fill calls.
            for (const char* fill : {"setbookname", "setunitcount", "setwordcount", "setstudyunit", "setstudyword",
                                     "setStartDate", "setEndDate", "getdate"}) {
                page.DefineFunction(fill, "");
            }
            page.DefineFunction("getStartDate", start);
            page.DefineFunction("getEndDate", end);
            page.FinishLoad();
            steps(frame, page);
            // Copied inside the modal run, while the frame and its page still exist, and after the
            // steps, so calls caused by a click are included. A later run overwrites the list.
            calls = page.ScriptCalls();
        });
    }

    // START with the dates; true when the editor closed.
    bool Start(const std::string& start, const std::string& end) {
        // CANCEL and the quit part close with IDOK too, so true means only that the editor closed.
        // Tests of a stored plan must look in the database as well.
        return RunEditor(start, end, [](CStudyScheme_Dlg&, platform::FakePage& page) { page.ClickElement("START"); }) ==
               platform::IDOK;
    }

    std::vector<std::string> ArgsOf(const std::string& name) const {
        // The first call of that name wins. The marker returned below keeps a function that was
        // never called apart from one called without arguments, which gives an empty list.
        for (const auto& call : calls) {
            if (call.name == name) return call.args;
        }
        return {"<not called>"};
    }

    // A textbook of `words` words in units of at most 16.
    void AddBookOf(int words) {
        BookSpec spec;
        // Emptied first, so that the units pushed below are the only ones and their sum is exactly
        // `words`.
        spec.unitWords.clear();
        // The last unit takes what is left: 53 words become units of 16, 16, 16 and 5.
        for (int left = words; left > 0; left -= 16) spec.unitWords.push_back(std::min(16, left));
        AddTextbook(spec);
    }

    std::vector<platform::FakePage::ScriptCall> calls;
};

// ---- The plan table ----

struct PlanRow {
    const char* name;
    // A POSIX zone text, in which the offset counts westward: CST-8 is eight hours ahead of UTC.
    const char* zone;
    int words;
    const char* today;  // 08:00 local time
    // The two dates are what the page's script answers and, when the plan is stored, also the
    // exact texts expected in the database.
    const char* start;
    const char* end;
    const char* refusal;                // "" when stored
    std::map<std::string, int> perDay;  // when stored
};

// GoogleTest prints a parameter through this operator, so a failing row is reported by its name.
std::ostream& operator<<(std::ostream& out, const PlanRow& row) {
    return out << row.name;
}

// The expected words of each day for a plan of `days` calendar days in a row. Spread("2013-05-06",
// 10, 5, 8) gives 5 on each day from 6 to 14 May and 8 on 15 May, 53 in all.
std::map<std::string, int> Spread(const std::string& first, int days, int perDay, int last) {
    std::map<std::string, int> spread;
    // `first` must be a readable date, as the result is dereferenced unchecked.
    const plandays::DayNumber day = *plandays::ParseDay(first);
    for (int i = 0; i < days; ++i) spread[plandays::DayText(day + i)] = i == days - 1 ? last : perDay;
    return spread;
}

class PlanTableTest : public StudySchemeTest, public ::testing::WithParamInterface<PlanRow> {};

TEST_P(PlanTableTest, StartStoresOrRefuses) {
    const PlanRow& row = GetParam();
    // Set before the clock, so that eight o'clock below is taken in the row's zone.
    platform::ScopedTimeZone zone(row.zone);
    const plandays::CivilDate today = plandays::CivilFromDays(*plandays::ParseDay(row.today));
    clock_->Set(LocalTime(today.year, today.month, today.day, 8));
    AddBookOf(row.words);
    const bool closed = Start(row.start, row.end);
    if (std::string(row.refusal).empty()) {
        EXPECT_TRUE(closed);
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_EQ(PlanDates(), (std::pair<std::string, std::string>{row.start, row.end}));
        EXPECT_EQ(WordsPerDay(), row.perDay);
    } else {
        EXPECT_FALSE(closed);  // left open for new dates
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{row.refusal});
        EXPECT_EQ(PlanDates(), (std::pair<std::string, std::string>{"", ""}));
        // Words without a study date are counted under the empty key, so a refused plan must leave
        // all the words there.
        EXPECT_EQ(WordsPerDay(), (std::map<std::string, int>{{"", row.words}}));
    }
}

// Both end dates count, and the words are divided in whole numbers: 6 to 15 May is ten days, 53 /
// 10 gives 5 a day, and the 3 left over make the last day 8. A hundred words over 20 days just
// reach the minimum of 5; over 21 days they give 4 and are refused.
INSTANTIATE_TEST_SUITE_P(
    Plans, PlanTableTest,
    ::testing::Values(
        PlanRow{"FiftyThreeOverTenDays", "CST-8", 53, "2013-05-06", "2013-05-06", "2013-05-15", "",
                Spread("2013-05-06", 10, 5, 8)},
        // The six words the division leaves go on the last day too.
        PlanRow{"SixtyOverNineDays", "CST-8", 60, "2013-05-06", "2013-05-06", "2013-05-14", "",
                Spread("2013-05-06", 9, 6, 12)},
        PlanRow{"HundredOverTwentyDays", "CST-8", 100, "2013-05-06", "2013-05-06", "2013-05-25", "",
                Spread("2013-05-06", 20, 5, 5)},
        PlanRow{"HundredOverTwentyOneDays", "CST-8", 100, "2013-05-06", "2013-05-06", "2013-05-26", kTooFew, {}},
        PlanRow{"TodayToToday", "CST-8", 7, "2013-05-06", "2013-05-06", "2013-05-06", "", {{"2013-05-06", 7}}},
        PlanRow{"StartingTomorrow", "CST-8", 10, "2013-05-06", "2013-05-07", "2013-05-08", "",
                Spread("2013-05-07", 2, 5, 5)},
        PlanRow{"StartingYesterday", "CST-8", 100, "2013-05-06", "2013-05-05", "2013-05-20", kStartsBeforeToday, {}},
        PlanRow{"EndingBeforeTheStart", "CST-8", 100, "2013-05-06", "2013-05-10", "2013-05-08", kEndsBeforeStart, {}},
        // Four calendar days although the second is 23 hours long.
        PlanRow{"AcrossTheSpringChange", "EST5EDT,M3.2.0,M11.1.0", 20, "2013-03-09", "2013-03-09", "2013-03-12", "",
                Spread("2013-03-09", 4, 5, 5)},
        PlanRow{"AcrossTheAutumnChange", "EST5EDT,M3.2.0,M11.1.0", 20, "2013-11-02", "2013-11-02", "2013-11-05", "",
                Spread("2013-11-02", 4, 5, 5)}),
    [](const ::testing::TestParamInfo<PlanRow>& param) { return std::string(param.param.name); });

// ---- Around the table ----

TEST_F(StudySchemeTest, AStoredPlanLeavesOtherTextbooksAlone) {
    // Not current, so the plan goes to the book added next.
    AddTextbook({.code = "pep4b", .unitWords = {10}, .current = false});
    AddBookOf(20);
    ASSERT_TRUE(Start("2013-05-06", "2013-05-09"));
    EXPECT_EQ(WordsPerDay("pep4b"), (std::map<std::string, int>{{"", 10}}));
    EXPECT_EQ(PlanDates("pep4b"), (std::pair<std::string, std::string>{"", ""}));
}

TEST_F(StudySchemeTest, AChangedPlanReplacesTheOldOne) {
    AddBookOf(20);
    ASSERT_TRUE(Start("2013-05-06", "2013-05-09"));
    ASSERT_TRUE(Start("2013-05-07", "2013-05-08"));
    EXPECT_EQ(PlanDates(), (std::pair<std::string, std::string>{"2013-05-07", "2013-05-08"}));
    // Twenty words over two days make ten each. Comparing the whole map also proves that no word
    // kept 6 or 9 May from the first plan.
    EXPECT_EQ(WordsPerDay(), Spread("2013-05-07", 2, 10, 10));
}

// A write that fails halfway leaves the plan as it was and the editor open.
TEST_F(StudySchemeTest, AFailedStoreRollsEverythingBack) {
    testsupport::ReportLog reports;
    AddBookOf(20);
    StorePlan("pep3a", "2013-05-01", "2013-05-04");
    // 8 May is the third of the four days, so a store that goes in date order has already dated
    // ten words when the trigger aborts it.
    Exec(
        "create trigger full_disk before update of study_date on WordInfo when new.study_date='2013-05-08' "
        "begin select raise(abort, 'database or disk is full'); end");
    EXPECT_FALSE(Start("2013-05-06", "2013-05-09"));
    EXPECT_EQ(PlanDates(), (std::pair<std::string, std::string>{"2013-05-01", "2013-05-04"}));
    EXPECT_EQ(WordsPerDay(), (std::map<std::string, int>{{"", 20}}));
    ASSERT_EQ(BoxTexts().size(), 1u);  // the statement's message, its own words reported
    // SQLite reports raise(abort) as a constraint error whatever its text says, hence this code
    // and not the one for a full disk.
    EXPECT_EQ(BoxTexts()[0], StatementErrorMessage(SQLITE_CONSTRAINT));
    EXPECT_TRUE(reports.Has("SQLITE_CONSTRAINT[19]: database or disk is full"));
}

TEST_F(StudySchemeTest, ADateThePageCannotGiveStoresNothingAndSaysSo) {
    AddBookOf(20);
    // Well formed, but February has no 30th day; the next call covers an empty answer.
    EXPECT_FALSE(Start("2013-02-30", "2013-05-09"));
    EXPECT_FALSE(Start("", "2013-05-09"));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>(2, CStudySchemeDlg::kUnreadableDate)));
    EXPECT_EQ(PlanDates(), (std::pair<std::string, std::string>{"", ""}));
}

TEST_F(StudySchemeTest, EveryStartRefreshesTodaysReviewPageRefusedOrNot) {
    // Created before the first run, so that it receives the messages of both.
    MessageLog today("TodayWordsDlg");
    AddBookOf(20);
    Start("2013-05-05", "2013-05-09");  // refused
    Start("2013-05-06", "2013-05-09");  // stored
    EXPECT_EQ(today.Of(WM_REFRESH_TODAY_WORDS).size(), 2u);
}

TEST_F(StudySchemeTest, CancelAndTheQuitPartCloseWithOkAndStoreNothing) {
    AddBookOf(20);
    // The dates given here would make a valid plan, so the empty dates checked at the end come
    // from the way of closing and not from a refusal.
    EXPECT_EQ(RunEditor("2013-05-06", "2013-05-09",
                        [](CStudyScheme_Dlg&, platform::FakePage& page) { page.ClickElement("CANCEL"); }),
              platform::IDOK);
    EXPECT_EQ(RunEditor("2013-05-06", "2013-05-09",
                        [](CStudyScheme_Dlg& frame, platform::FakePage&) {
                            platform::SendMessage(frame.QuitPart().Handle(), platform::WM_LBUTTONUP, 0,
                                                  platform::Param::Of(platform::Point{3, 3}));
                        }),
              platform::IDOK);
    EXPECT_EQ(PlanDates(), (std::pair<std::string, std::string>{"", ""}));
}

TEST_F(StudySchemeTest, TheFrameOpensOverTheMainWindowWithItsTitleAndParts) {
    AddBookOf(20);
    platform::Rect frameRect, pageRect, quitRect;
    // Starts as the opposite of what is expected, so the check below fails if the steps never run.
    bool inTaskbar = true;
    std::string background, url;
    RunEditor("2013-05-06", "2013-05-09", [&](CStudyScheme_Dlg& frame, platform::FakePage& page) {
        frameRect = frame.GetWindowRect();
        pageRect = frame.Page().GetWindowRect();
        quitRect = frame.QuitPart().GetWindowRect();
        inTaskbar = frame.IsShownInTaskbar();
        background = frame.GetBkImage();
        url = page.CurrentUrl();
    });
    // The first two numbers start from the plan rectangle's corner, 100 and 40, which RunEditor
    // sets: the frame lies 75 to the right of it and 130 below.
    EXPECT_EQ(frameRect, (platform::Rect{100 + 50 + 25, 40 + 130, 512, 290}));
    // Relative to the frame: margins of 7 at the left, right and bottom, and 30 at the top.
    EXPECT_EQ(pageRect, (platform::Rect{7, 30, 512 - 14, 290 - 37}));
    EXPECT_EQ(quitRect.x, 512 - 50);
    EXPECT_EQ(quitRect.y, 0);
    EXPECT_FALSE(inTaskbar);
    EXPECT_TRUE(background.ends_with("img/study_scheme.png")) << background;
    EXPECT_TRUE(url.ends_with("/html/studyscheme.htm")) << url;
    // The main window must take input again once the modal run is over.
    EXPECT_TRUE(main_.IsWindowEnabled());
}

// ---- Filling the page ----

TEST_F(StudySchemeTest, ThePageShowsTheTextbookAndItsPassedUnits) {
    // The units hold 5 + 6 + 7 + 8 = 26 words. Those scored 90 and 100 are passed, which makes 2
    // units and 5 + 7 = 12 words.
    AddTextbook({.unitWords = {5, 6, 7, 8}, .scores = {90, 89, 100, 0}});
    RunEditor("", "", [](CStudyScheme_Dlg&, platform::FakePage&) {});
    EXPECT_EQ(ArgsOf("setbookname"), std::vector<std::string>{"小学英语三年级上册"});
    EXPECT_EQ(ArgsOf("setunitcount"), std::vector<std::string>{"4"});
    EXPECT_EQ(ArgsOf("setwordcount"), std::vector<std::string>{"26"});
    EXPECT_EQ(ArgsOf("setstudyunit"), std::vector<std::string>{"2"});  // 90 passes, 89 does not
    EXPECT_EQ(ArgsOf("setstudyword"), std::vector<std::string>{"12"});
    EXPECT_EQ(ArgsOf("getdate"), std::vector<std::string>{});  // no plan: the page proposes one
    EXPECT_EQ(ArgsOf("setStartDate"), std::vector<std::string>{"<not called>"});
}

TEST_F(StudySchemeTest, ThePlanStoredIsShownAgain) {
    AddBookOf(20);
    StorePlan("pep3a", "2013-05-07", "2013-05-10");
    RunEditor("", "", [](CStudyScheme_Dlg&, platform::FakePage&) {});
    EXPECT_EQ(ArgsOf("setStartDate"), std::vector<std::string>{"2013-05-07"});
    EXPECT_EQ(ArgsOf("setEndDate"), std::vector<std::string>{"2013-05-10"});
    // The stored dates and the page's own proposal exclude each other: with a plan present,
    // getdate must not be called.
    EXPECT_EQ(ArgsOf("getdate"), std::vector<std::string>{"<not called>"});
}

// The count stops at the first unit the textbook file lacks.
TEST_F(StudySchemeTest, UnitsAfterOneTheFileLacksAreNotCounted) {
    // The index counts from 0, so the second unit is the one lacking. Only the first unit's 5
    // words count, not 5 + 7 = 12, and one unit is passed although all three have 95.
    AddTextbook({.unitWords = {5, 6, 7}, .scores = {95, 95, 95}, .unitsMissingInFile = {1}});
    RunEditor("", "", [](CStudyScheme_Dlg&, platform::FakePage&) {});
    EXPECT_EQ(ArgsOf("setwordcount"), std::vector<std::string>{"5"});
    EXPECT_EQ(ArgsOf("setstudyunit"), std::vector<std::string>{"1"});
}

}  // namespace
