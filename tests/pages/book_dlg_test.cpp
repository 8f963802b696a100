// The textbook page over a FakePage and the pupil's own databases: choosing
// the textbook and filling its page, the units' learning-path steps, the
// unit tabs and tips of guests and pupils, the unit plan, the word lists
// with their pronunciations, and the windows the page opens.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "pages/BookDlg.h"
#include "pages/StudyDlg.h"
#include "pages/WindowMessages.h"
#include "platform/Display.h"
#include "platform/InputMessages.h"
#include "tests/pages/pages_fixture.h"

namespace pages_test {
namespace {

using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

// The page, with the messages it got itself.
class RecordingBookDlg : public CBookDlg {
public:
    using CBookDlg::CBookDlg;
    // The number is noted before the page handles the message, so a message sent from inside a
    // handler stands after the one that caused it. The result passes through unchanged, and the
    // page behaves as a plain CBookDlg.
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        received.push_back(msg);
        return CBookDlg::OnMessage(msg, w, l);
    }
    std::vector<unsigned> received;
};

// `page_` exists from the start but has no window until a test calls Open() or Create(), so a test
// can fill the databases and sign in first. As a member of the derived fixture it is destroyed
// before the members of PagesTest, among them the main window it reports to.
class BookDlgTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        // Window positions expected later build on this origin: the page sits at (6, 85) inside
        // the main window, so its corner on the screen is (106, 135).
        main_.MoveWindow(100, 50, 802, 502);
    }

    // The page inside the main window, told of it, showing the textbook.
    void Open(const std::string& code = kBook, bool tellMain = true) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(page_.Create(main_.Handle()));
        page_.MoveWindow(6, 85, 584, 388);
        if (tellMain) page_.SetMainWnd(main_.Handle());
        // The order matters. The sent message makes the page navigate at once, FinishLoad()
        // completes that navigation and runs the fill, and only RunPending() delivers what the
        // page posted, such as its messages to the main window.
        platform::SendMessage(page_.Handle(), WM_SET_CURRENT_BOOK, code);
        Page().FinishLoad();
        loop_->RunPending();
    }
    platform::FakePage& Page() { return PageOf(page_); }
    // The list of script calls only grows, so a test takes its length before an action and then
    // looks at the calls from that index on. NamesSince, RawNamesSince, Since and Called all take
    // such a mark.
    std::size_t Mark() { return Page().ScriptCalls().size(); }
    // Names with batched calls split into their rows: one "setUnitLists" carrying three tabs
    // appears as three "setUnitList". RawNamesSince shows the calls as they were really made, so
    // the pair can prove both the content and the batching.
    Names NamesSince(std::size_t mark) { return CallNames(Page(), mark); }
    Names RawNamesSince(std::size_t mark) {
        Names names;
        for (std::size_t i = mark; i < Page().ScriptCalls().size(); ++i) names.push_back(Page().ScriptCalls()[i].name);
        return names;
    }
    // The arguments of the calls of that name, in call order and with batches split into rows. A
    // name that was not called gives an empty vector, which is what Called() tests for.
    std::vector<Args> Since(std::size_t mark, const std::string& name) {
        std::vector<Args> found;
        for (const auto& call : testsupport::RowByRow(Page(), mark)) {
            if (call.name == name) found.push_back(call.args);
        }
        return found;
    }
    bool Called(std::size_t mark, const std::string& name) { return !Since(mark, name).empty(); }
    // Enters the way the page's script does, and runs the loop so that messages the click posts
    // have arrived before the test looks at them.
    void ClickTab(const std::string& unit) {
        ASSERT_TRUE(Page().CallExternal("ClickUnitTabBtn", {unit}));
        loop_->RunPending();
    }
    // The step the page showed last.
    std::string LastStep() {
        // Reads the whole history, not from a mark, because the four names replace each other on
        // the page and the last one counts. A click that shows no step therefore leaves the answer
        // of an earlier unit; with no step at all the result is empty.
        std::string step;
        for (const auto& call : Page().ScriptCalls()) {
            if (call.name == "firstStudy" || call.name == "secondStudy" || call.name == "thirdTest" ||
                call.name == "allOK") {
                step = call.name;
            }
        }
        return step;
    }

    // The usual textbook: unit 1 begun (2 of 5), unit 2 passed, unit 3 not begun.
    void AddUsualTextbook(bool withSounds = true) {
        // One state per word, then the unit's mark. Unit 1 has five words with two studied, unit 2
        // has three words and the mark 95, unit 3 has four untouched words. That makes 5 + 3 + 4 =
        // 12 words in 3 units, the totals the fill must show.
        AddTextbook({{kUnit1, "Unit 1 Hello!", {1, 1, 0, 0, 0}},
                     {kUnit2, "Unit 2 Colours", {1, 1, 1}, 95},
                     {kUnit3, "Unit 3 Look at me", {0, 0, 0, 0}}},
                    withSounds);
    }

    RecordingBookDlg page_;
};

// ---- Choosing the textbook and filling its page ----

TEST_F(BookDlgTest, TheFillShowsTheTextbookItsUnitsAndTheFirstUnit) {
    AddUsualTextbook();
    // An unfamiliar word of unit 1 with nSign 1; it is the "1" that showShuJiInfo must show below.
    AddUnfamiliarWord({WordCode(kUnit1, 1), kUnit1, 1});
    // Open()'s steps are done by hand here, because the navigation has to be checked before the
    // load completes and the mark has to lie between the two.
    ASSERT_TRUE(page_.Create(main_.Handle()));
    page_.SetMainWnd(main_.Handle());
    platform::SendMessage(page_.Handle(), WM_SET_CURRENT_BOOK, std::string(kBook));
    EXPECT_EQ(Page().Navigations(), (Names{CDHtmlDialog::LocalPageUrl("BookPage.htm")}));
    const std::size_t mark = Mark();
    Page().FinishLoad();
    loop_->RunPending();

    // An exact comparison: an extra, missing or reordered call fails it. "firstStudy" closes the
    // list because three of unit 1's words are not yet studied.
    EXPECT_EQ(NamesSince(mark),
              (Names{"hideGuestTip", "setBookName", "setUnitName", "showUnitInfo", "showUnitChujiInfo", "showShuJiInfo",
                     "showTestResult", "ShowNoPlan", "UpdatePlanTip2", "InitDays2", "setUnitList", "setUnitList",
                     "setUnitList", "bindSlider", "setFirstUnit", "SetWordsNum", "SetUnitNum", "firstStudy"}));
    // The tabs went in one call, not one waited call each.
    const Names raw = RawNamesSince(mark);
    // Both counts are needed: the first shows that the batch was sent, the second that the tabs
    // were not sent singly as well.
    EXPECT_EQ(std::count(raw.begin(), raw.end(), "setUnitLists"), 1);
    EXPECT_EQ(std::count(raw.begin(), raw.end(), "setUnitList"), 0);
    EXPECT_EQ(Since(mark, "setBookName")[0], (Args{kBookName}));
    EXPECT_EQ(Since(mark, "setUnitName")[0], (Args{"1", "Unit 1 Hello!"}));
    EXPECT_EQ(Since(mark, "showUnitInfo")[0], (Args{"5"}));
    EXPECT_EQ(Since(mark, "showUnitChujiInfo")[0], (Args{"2"}));
    EXPECT_EQ(Since(mark, "showShuJiInfo")[0], (Args{"1"}));
    EXPECT_EQ(Since(mark, "showTestResult")[0], (Args{"0"}));
    // Each row holds the unit's position, code, an offset of 100 per position, the title, an
    // offset of 102 per position and the mark. For unit 2 that is 2 × 100 = 200 and 2 × 102 = 204;
    // for unit 3 it is 300 and 306.
    EXPECT_EQ(Since(mark, "setUnitList"), (std::vector<Args>{{"1", kUnit1, "100", "Unit 1 Hello!", "102", "0"},
                                                             {"2", kUnit2, "200", "Unit 2 Colours", "204", "95"},
                                                             {"3", kUnit3, "300", "Unit 3 Look at me", "306", "0"}}));
    EXPECT_EQ(Since(mark, "SetWordsNum")[0], (Args{"12"}));
    EXPECT_EQ(Since(mark, "SetUnitNum")[0], (Args{"3"}));
    EXPECT_EQ(page_.CurrentUnitCode(), kUnit1);
    // The main window is told of the shown unit first, with the unit's code as text, and then to
    // redraw the plan.
    EXPECT_EQ(main_.Messages(), (std::vector<unsigned>{WM_SHOWUNITPLAN, WM_REDRAWPLAN}));
    EXPECT_EQ(main_.entries[0].text, kUnit1);
    // The textbook is the user's current one.
    EXPECT_EQ(QueryInt("userbook.db", "select iscurrent from BookInfo where code=?", {kBook}), 1);
}

TEST_F(BookDlgTest, TheFillRunsOncePerChosenTextbook) {
    AddUsualTextbook();
    Open();
    main_.entries.clear();
    std::size_t mark = Mark();
    Page().FinishLoad();  // the same page completes again
    loop_->RunPending();
    EXPECT_TRUE(NamesSince(mark).empty());
    // A completed load sends WM_REDRAWPLAN even when nothing is filled; WM_SHOWUNITPLAN belongs to
    // the fill and does not come again.
    EXPECT_EQ(main_.Messages(), (std::vector<unsigned>{WM_REDRAWPLAN}));

    // The same code again changes nothing; another code loads and fills anew.
    platform::SendMessage(page_.Handle(), WM_SET_CURRENT_BOOK, std::string(kBook));
    EXPECT_EQ(Page().Navigations().size(), 1u);
    AddTextbook({{"wy7a_unit_000001", "Starter", {0}}}, false, "wy7a", "英语七年级上册");
    platform::SendMessage(page_.Handle(), WM_SET_CURRENT_BOOK, std::string("wy7a"));
    EXPECT_EQ(Page().Navigations().size(), 2u);
    mark = Mark();
    // The loop need not run here: the fill's script calls are made inside FinishLoad() itself,
    // unlike the posted messages.
    Page().FinishLoad();
    EXPECT_EQ(Since(mark, "setBookName"), (std::vector<Args>{{"英语七年级上册"}}));
    EXPECT_EQ(page_.CurrentBookCode(), "wy7a");
}

// Which textbook rows are current before the page is told of kBook, and
// whether that takes a write of userbook.db.
struct CurrentBookCase {
    const char* name;
    int thisBook;   // iscurrent of kBook's row
    int otherBook;  // iscurrent of another textbook's row
    // Expected: whether opening the page commits anything to userbook.db.
    bool written;
};
// GoogleTest finds this overload through the type's namespace and prints the case's name in a
// failure; without it the parameter would be shown as raw bytes.
void PrintTo(const CurrentBookCase& c, std::ostream* os) {
    *os << c.name;
}

class BookCurrentWrite : public BookDlgTest, public ::testing::WithParamInterface<CurrentBookCase> {};

TEST_P(BookCurrentWrite, HappensOnlyWhenTheTextbookIsNotAlreadyTheOnlyCurrentOne) {
    const CurrentBookCase& c = GetParam();
    AddUsualTextbook();
    AddTextbook({{"wy7a_unit_000001", "Starter", {0}}}, false, "wy7a", "英语七年级上册");
    CDBAccess db;  // one connection: its data version moves with every write of another one
    db.OpenUserBookDb(UserFile("userbook.db"));
    // These updates go through the same connection that reads the version. SQLite's data_version
    // moves only for commits of other connections, so the preparation does not count as a write.
    db.ExecDML("update BookInfo set iscurrent=? where code=?", {c.thisBook, kBook});
    db.ExecDML("update BookInfo set iscurrent=? where code=?", {c.otherBook, "wy7a"});
    const int version = db.Query("pragma data_version").GetIntField(0);

    Open();
    // Looking at the rows alone could not tell the cases apart, because an update that stores the
    // values already there leaves them equal. The version shows the commit itself.
    EXPECT_EQ(db.Query("pragma data_version").GetIntField(0) != version, c.written);
    EXPECT_EQ(QueryInt("userbook.db", "select iscurrent from BookInfo where code=?", {kBook}), 1);
    EXPECT_EQ(QueryInt("userbook.db", "select iscurrent from BookInfo where code=?", {"wy7a"}), 0);
    EXPECT_EQ(page_.CurrentUnitCode(), kUnit1) << "the page is filled all the same";
}

// Only the pair (1, 0) needs no write. The pair (1, 1) shows that looking at the chosen textbook's
// own row is not enough: it is current already, yet the other row still has to be cleared.
INSTANTIATE_TEST_SUITE_P(Cases, BookCurrentWrite,
                         ::testing::Values(CurrentBookCase{"AlreadyTheOnlyCurrent", 1, 0, false},
                                           CurrentBookCase{"AnotherIsCurrentToo", 1, 1, true},
                                           CurrentBookCase{"AnotherIsCurrent", 0, 1, true},
                                           CurrentBookCase{"NoneIsCurrent", 0, 0, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(BookDlgTest, WithoutATextbookTheWelcomePageShowsTheDownloadCount) {
    ASSERT_TRUE(page_.Create(main_.Handle()));
    page_.SetMainWnd(main_.Handle());
    // Sent twice on purpose. A textbook code that is already shown does not load again, but an
    // empty code loads the welcome page each time, hence two navigations and two "DispCount"
    // calls.
    for (int i = 0; i < 2; ++i) {
        platform::SendMessage(page_.Handle(), WM_SET_CURRENT_BOOK, std::string());
        EXPECT_EQ(Page().CurrentUrl(), CDHtmlDialog::LocalPageUrl("newuser_main.htm"));
        Page().FinishLoad();
    }
    EXPECT_EQ(Page().Navigations().size(), 2u);
    EXPECT_TRUE(page_.IsNewUserPageShown());
    EXPECT_EQ(CallNames(Page()), (Names{"DispCount", "DispCount"}));
    EXPECT_TRUE(page_.CurrentBookCode().empty());
    loop_->RunPending();
    // Without a textbook there is no unit to announce, so WM_SHOWUNITPLAN is missing and only the
    // redraw request comes, once per load.
    EXPECT_EQ(main_.Messages(), (std::vector<unsigned>{WM_REDRAWPLAN, WM_REDRAWPLAN}));
}

TEST_F(BookDlgTest, ATextbookWithoutUnitsIsReportedAndLeftUnfilled) {
    CDBAccess db;
    db.OpenUserBookDb(UserFile("userbook.db"));
    // A row in BookInfo and no units for it: the page finds the textbook but has nothing to put on
    // its tabs.
    db.ExecDML("insert into BookInfo values(?,0,1,'','','')", {kBook});
    Open();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"教材单元数据有异常"}));
    // The guest tip is settled before the units are looked at, so its call still comes. The fill
    // stops ahead of the textbook's name, and the main window hears nothing, not even
    // WM_REDRAWPLAN.
    EXPECT_EQ(CallNames(Page()), (Names{"hideGuestTip"}));
    EXPECT_TRUE(main_.entries.empty());
}

TEST_F(BookDlgTest, ATextbookFileWithoutTheFirstUnitLeavesThePageAsItWas) {
    AddUsualTextbook();
    // Only the file goes; the rows in userbook.db stay. The fill therefore still gets the
    // textbook's name from the database, finds an empty title for unit 1 and stops before the
    // counters and the tabs.
    std::filesystem::remove(UserDir() / "books" / (std::string(kBook) + ".bok"));
    Open();
    EXPECT_EQ(CallNames(Page()), (Names{"hideGuestTip", "setBookName", "setUnitName"}));
    EXPECT_EQ(pages_test::CallsOf(Page(), "setUnitName")[0], (Args{"1", ""}));
    EXPECT_TRUE(main_.entries.empty());
}

// ---- The units' steps and counters ----

struct StepCase {
    const char* name;
    // One entry per word, 0 for a word not studied and 1 for a studied one; an empty list is a
    // unit without words.
    std::vector<int> states;
    int mark;
    // 0 is a word still open, 1 one whose second study is done, 2 a deleted one.
    std::vector<int> secondSigns;  // the unit's unfamiliar words by nSign
    const char* step;
    // The count as text: signs 0 and 1 are counted, deleted words are not.
    const char* secondShown;
};
void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class BookUnitStep : public BookDlgTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(BookUnitStep, TheUnitTabShowsTheUnitsStepAndCounters) {
    const StepCase& c = GetParam();
    AddTextbook({{kUnit1, "Unit 1", {0}}, {kUnit2, "Unit 2", c.states, c.mark}});
    int i = 0;
    // The codes u1, u2 and so on keep the words distinct. Sign 2 goes together with Flag 2, the
    // same pair that deleting a word from the list stores.
    for (int sign : c.secondSigns) AddUnfamiliarWord({"u" + std::to_string(++i), kUnit2, sign, sign == 2 ? 2 : 0});
    Open();
    // Taken after Open(), which has already shown unit 1, so the counters and tips checked below
    // are those of unit 2 alone.
    const std::size_t mark = Mark();
    ClickTab(kUnit2);
    EXPECT_EQ(LastStep(), c.step);
    EXPECT_EQ(Since(mark, "showTestResult"), (std::vector<Args>{{std::to_string(c.mark)}}));
    EXPECT_EQ(Since(mark, "showShuJiInfo"), (std::vector<Args>{{c.secondShown}}));
    // The plan tips go by the mark alone. The unit without words shows this: its step is "allOK",
    // but with mark 0 it still gets "ShowNoPlan".
    const bool passed = c.mark >= 90;
    EXPECT_EQ(Called(mark, "HidePlanTip"), passed);
    EXPECT_EQ(Called(mark, "HideBottomTip"), passed);
    EXPECT_EQ(Called(mark, "ShowNoPlan"), !passed);
    EXPECT_EQ(page_.UnitMark(), c.mark);
}

// The rows fix the order of the decisions. An unstudied word wins even over a mark of 95, and an
// open second-study word even over 100. Only then does the mark decide, with 89 still to be tested
// and 90 passed. A word with sign 1 is counted but no longer holds the unit back.
const StepCase kStepCases[] = {
    {"AWordNotStudied", {1, 0}, 95, {}, "firstStudy", "0"},
    {"StudiedWithOpenSecondWords", {1, 1}, 100, {0, 1}, "secondStudy", "2"},
    {"SecondStudyDoneIsTested", {1, 1}, 50, {1}, "thirdTest", "1"},
    {"AMarkOf89IsTested", {1, 1}, 89, {}, "thirdTest", "0"},
    {"AMarkOf90IsPassed", {1, 1}, 90, {}, "allOK", "0"},
    {"NoWordsIsPassed", {}, 0, {}, "allOK", "0"},
    {"DeletedWordsDoNotCount", {1}, 0, {2}, "thirdTest", "0"},
};

INSTANTIATE_TEST_SUITE_P(Units, BookUnitStep, ::testing::ValuesIn(kStepCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(BookDlgTest, AStudyWindowsReportRecomputesTheUnit) {
    AddUsualTextbook();
    Open();
    CDBAccess db;
    db.OpenUserBookDb(UserFile("userbook.db"));
    // All five words of unit 1 become studied behind the page's back, through another connection,
    // so the page has to read the database again to show the new figures.
    db.ExecDML("update WordInfo set nState=1 where unitcode=?", {kUnit1});
    const std::size_t mark = Mark();
    platform::PostMessage(page_.Handle(), WM_UPDATE_UNIT_INFO);
    loop_->RunPending();
    // Counters and step only: a report changes neither tabs nor plan tips. With five of five words
    // studied, no open second-study word and mark 0, the step moves from "firstStudy" to
    // "thirdTest".
    EXPECT_EQ(NamesSince(mark),
              (Names{"showUnitInfo", "showUnitChujiInfo", "showShuJiInfo", "showTestResult", "thirdTest"}));
    EXPECT_EQ(Since(mark, "showUnitChujiInfo")[0], (Args{"5"}));
}

TEST_F(BookDlgTest, AnUnknownUnitShowsNothing) {
    AddUsualTextbook();
    Open();
    // The click makes a code current that the textbook does not have. The mark is taken after it,
    // so only the two messages that follow are judged, and neither may call a script for a unit
    // that cannot be found.
    ClickTab("pep3a_unit_00099");
    const std::size_t mark = Mark();
    platform::SendMessage(page_.Handle(), WM_UPDATE_UNIT_INFO);
    platform::SendMessage(page_.Handle(), WM_SELECT_UNIT_TAB);
    EXPECT_TRUE(NamesSince(mark).empty());
}

TEST_F(BookDlgTest, TheTabPositionUsesTheNumberInTheUnitCode) {
    AddUsualTextbook();
    Open();
    ClickTab(kUnit2);
    const std::size_t mark = Mark();
    platform::SendMessage(page_.Handle(), WM_SELECT_UNIT_TAB);
    EXPECT_EQ(NamesSince(mark), (Names{"setUnitTab"}));
    // The mark comes first, then the unit's number and its two offsets: 2 × 102 = 204 and 2 × 100
    // = 200, the same values the tab got in the fill.
    EXPECT_EQ(Since(mark, "setUnitTab")[0], (Args{"95", "2", "204", "200"}));
}

TEST_F(BookDlgTest, RefreshingTheTipsRepeatsTheUnitTab) {
    AddUsualTextbook();
    Open();
    ClickTab(kUnit3);
    main_.entries.clear();
    const std::size_t mark = Mark();
    platform::SendMessage(page_.Handle(), WM_REFRESH_BOOK_TIPS);
    // The counters and the step come before the plan tips here, and "ShowNoPlan" comes last,
    // whereas in the fill it precedes the other two tips.
    EXPECT_EQ(NamesSince(mark), (Names{"showUnitInfo", "showUnitChujiInfo", "showShuJiInfo", "showTestResult",
                                       "firstStudy", "UpdatePlanTip2", "InitDays2", "ShowNoPlan"}));
    EXPECT_EQ(main_.Messages(), (std::vector<unsigned>{WM_SHOWUNITPLAN}));
    EXPECT_EQ(main_.entries[0].text, kUnit3);
}

struct GuestCase {
    const char* unit;
    Names tips;
};

TEST_F(BookDlgTest, AGuestSeesTheRegisterTipOnEvenUnits) {
    SignIn(true);
    const char* even = "pep3a_unit_00002";
    const char* odd = "pep3a_unit_00003";
    const char* letters = "pep3a_unit_0000a";
    AddTextbook({{kUnit1, "Unit 1", {0}}, {even, "Unit 2", {0}}, {odd, "Unit 3", {0}}, {letters, "Unit A", {0}}});
    Open();
    // The fill itself shows a guest the register call once, and leaves out the "ShowNoPlan" a
    // pupil would get. The clicks below are measured from marks of their own, so this first call
    // does not disturb them.
    EXPECT_TRUE(pages_test::CallsOf(Page(), "showRegister").size() == 1);
    EXPECT_TRUE(pages_test::CallsOf(Page(), "ShowNoPlan").empty());
    // The third code ends in a letter instead of a plain number and has to be treated as the even
    // ones are.
    const GuestCase cases[] = {
        {even, {"showGuestTip", "showRegister"}},
        {odd, {"hideGuestTip"}},
        {letters, {"showGuestTip", "showRegister"}},
    };
    for (const GuestCase& c : cases) {
        SCOPED_TRACE(c.unit);
        const std::size_t mark = Mark();
        ClickTab(c.unit);
        Names names = NamesSince(mark);
        // Then only the unit's counters and step: no plan tips for a guest.
        EXPECT_EQ(Names(names.begin(), names.begin() + static_cast<long>(c.tips.size())), c.tips);
        // The five further calls are the four counters and the step, so an even unit makes 2 + 5 =
        // 7 calls and an odd one 1 + 5 = 6. A plan tip slipping in for a guest would break the
        // count.
        EXPECT_EQ(names.size(), c.tips.size() + 5);
    }
}

TEST_F(BookDlgTest, APupilGetsNoGuestTips) {
    AddUsualTextbook();
    Open();
    const std::size_t mark = Mark();
    ClickTab(kUnit2);
    for (const char* tip : {"showGuestTip", "hideGuestTip", "showRegister"}) EXPECT_FALSE(Called(mark, tip)) << tip;
}

// ---- The unit plan ----

struct PlanCase {
    short days;
    const char* end;
    Names tips;
};

TEST_F(BookDlgTest, APlanOfNDaysEndsNMinusOneDaysAfterToday) {
    AddUsualTextbook();
    Open();
    // The session's today is 2013-05-07 and counts as the first day: 7 days end on the 13th, 1 day
    // ends on the 7th. 0 days end on the 6th, before the start, and the page shows that as having
    // no plan.
    const PlanCase cases[] = {
        {1, "2013-05-07", {"InitDays", "UpdatePlanTip", "ShowYesPlan"}},
        {7, "2013-05-13", {"InitDays", "UpdatePlanTip", "ShowYesPlan"}},
        {0, "2013-05-06", {"UpdatePlanTip2", "ShowNoPlan", "InitDays2"}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.days);
        main_.entries.clear();
        const std::size_t mark = Mark();
        ASSERT_TRUE(Page().CallExternal("ClickSetPlan", {std::to_string(c.days)}));
        // The start is today in all three cases, also for 0 days, so the end date is what tells a
        // plan from none.
        EXPECT_EQ(QueryText("userbook.db", "select startdate from UnitInfo where code=?", {kUnit1}), "2013-05-07");
        EXPECT_EQ(QueryText("userbook.db", "select enddate from UnitInfo where code=?", {kUnit1}), c.end);
        EXPECT_EQ(NamesSince(mark), c.tips);
        if (c.days > 0) {
            EXPECT_EQ(Since(mark, "InitDays")[0], (Args{std::to_string(c.days)}));
        }
        EXPECT_EQ(main_.Messages(), (std::vector<unsigned>{WM_SHOWUNITPLAN}));
    }
    // A unit with a plan shows it when its tab is clicked.
    ASSERT_TRUE(Page().CallExternal("ClickSetPlan", {"3"}));
    // Taken after the plan was set, so "InitDays" can only come from the tab click. The stored
    // span from 05-07 to 05-09 must come back as 3 days.
    const std::size_t mark = Mark();
    ClickTab(kUnit1);
    EXPECT_EQ(Since(mark, "InitDays"), (std::vector<Args>{{"3"}}));
    EXPECT_TRUE(Called(mark, "ShowYesPlan"));
}

TEST_F(BookDlgTest, APlanIsStoredOnlyForAUnitOfTheTextbook) {
    AddUsualTextbook();
    Open();
    ClickTab("pep3a_unit_00099");
    main_.entries.clear();
    const std::size_t mark = Mark();
    ASSERT_TRUE(Page().CallExternal("ClickSetPlan", {"5"}));
    EXPECT_TRUE(NamesSince(mark).empty());
    EXPECT_TRUE(main_.entries.empty());
    // No unit got a start date, so the plan did not land on a neighbouring unit either.
    EXPECT_EQ(QueryInt("userbook.db", "select count(*) from UnitInfo where startdate<>''"), 0);
}

TEST_F(BookDlgTest, ThePlanButtonOpensThePlanDialogOnlyForAPupilsOpenUnit) {
    AddUsualTextbook();
    Open();
    std::size_t mark = Mark();
    Page().ClickElement("PLAN");
    // For an open unit the dialog belongs to the page: the host only calls its script. For a
    // passed unit a message box takes its place and no script is called.
    EXPECT_EQ(NamesSince(mark), (Names{"ShowPlanDlg"}));
    ClickTab(kUnit2);  // passed
    mark = Mark();
    Page().ClickElement("PLAN");
    EXPECT_TRUE(NamesSince(mark).empty());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"已过关，无需创建学习计划。"}));
}

TEST_F(BookDlgTest, AGuestIsAskedToRegisterForAPlan) {
    SignIn(true);
    AddUsualTextbook();
    Open();
    // Unit 1 is open, and a pupil would get the plan dialog for it, so the message here depends on
    // the guest alone.
    Page().ClickElement("PLAN");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"请注册。"}));
    EXPECT_TRUE(pages_test::CallsOf(Page(), "ShowPlanDlg").empty());
}

// ---- Word lists and pronunciations ----

struct ListCase {
    const char* name;
    bool withSounds;
    // The sounds played over all the speaker clicks of the test, not per click.
    std::size_t plays;
};
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class BookWordList : public BookDlgTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(BookWordList, ListsTheUnitsWordsAndPlaysThem) {
    AddUsualTextbook(GetParam().withSounds);
    Open();
    Page().CallExternal("ClickSpeaker", {"0"});  // no list shown yet
    const std::size_t mark = Mark();
    Page().ClickElement("FIRSTWORDSLIST");
    const auto rows = Since(mark, "showWrodsList");
    EXPECT_EQ(Since(mark, "clearList").size(), 1u);
    EXPECT_EQ(Since(mark, "setWordCount"), (std::vector<Args>{{"5"}}));
    ASSERT_EQ(rows.size(), 5u);
    // A row holds the spelling, the phonetics with their character written as a numeric entity,
    // the meaning, the row number from 0 and an offset of 101 per row: 4 × 101 = 404 for the last.
    // The row number is what "ClickSpeaker" hands back.
    EXPECT_EQ(rows[0], (Args{"word11", "[w&#601;d1]", "意思1第二义", "0", "0"}));
    EXPECT_EQ(rows[4], (Args{"word51", "[w&#601;d5]", "意思5第二义", "4", "404"}));
    // The words went in one call, not one waited call each.
    EXPECT_EQ(RawNamesSince(mark), (Names{"clearList", "setWordCount", "showWrodsLists"}));
    Page().CallExternal("ClickSpeaker", {"0"});
    Page().CallExternal("ClickSpeaker", {"5"});  // outside the list
    Page().CallExternal("ClickSpeaker", {"-1"});
    // Of the four speaker clicks only the one on row 0 of the shown list may play. The click
    // before the list existed and those on 5 and -1 must do nothing, and a word without a sound is
    // not reported as an error.
    EXPECT_EQ(sound_->PlayCount(), GetParam().plays);
    EXPECT_TRUE(Reports().empty());
}

const ListCase kListCases[] = {
    {"WithSounds", true, 1},
    {"WithoutSounds", false, 0},
};

INSTANTIATE_TEST_SUITE_P(Sounds, BookWordList, ::testing::ValuesIn(kListCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(BookDlgTest, AWordTheTextbookFileLacksIsLeftOutOfTheListInItsPlace) {
    // The last list names the words missing from the textbook file, counted from 1, so {2} drops
    // the second word, which would be row 1.
    AddTextbook({{kUnit1, "Unit 1", {0, 0, 0}, 0, {2}}});
    Open();
    const std::size_t mark = Mark();
    Page().ClickElement("FIRSTWORDSLIST");
    const auto rows = Since(mark, "showWrodsList");
    ASSERT_EQ(rows.size(), 2u);
    // The third word keeps its number 2 although it is now the second row shown. Closing the gap
    // would make the speaker of one word play another, so number 1 stays empty and silent.
    EXPECT_EQ(rows[1][3], "2");
    Page().CallExternal("ClickSpeaker", {"1"});
    EXPECT_EQ(sound_->PlayCount(), 0u);
    Page().CallExternal("ClickSpeaker", {"2"});
    EXPECT_EQ(sound_->PlayCount(), 1u);
}

TEST_F(BookDlgTest, TheSecondStudyListPlaysAndDeletesWords) {
    AddUsualTextbook();
    // Of the four words only the open and the done one belong in the list: the third is deleted
    // and the fourth is in another unit.
    AddUnfamiliarWord({"w-open", kUnit1, 0});
    AddUnfamiliarWord({"w-done", kUnit1, 1, 0, 1, "2013-05-06 08:00:00", false});
    AddUnfamiliarWord({"w-deleted", kUnit1, 2, 2});
    AddUnfamiliarWord({"w-other", kUnit2, 0});
    Open();
    std::size_t mark = Mark();
    Page().ClickElement("SECONDWORDSLIST");
    EXPECT_EQ(Since(mark, "setUnWordCount"), (std::vector<Args>{{"2"}}));
    EXPECT_EQ(Since(mark, "showSecWrodsList"),
              (std::vector<Args>{{"spell-w-open", "[&#602;w-open]", "生词w-open又一义", "0", "w-open"},
                                 {"spell-w-done", "[&#602;w-done]", "生词w-done又一义", "1", "w-done"}}));
    Page().CallExternal("ClickUnSpeaker", {"0"});
    Page().CallExternal("ClickUnSpeaker", {"1"});  // a word without a sound
    Page().CallExternal("ClickUnSpeaker", {"2"});
    // Only the first click plays: the second word has no sound and row 2 lies outside the two
    // rows.
    EXPECT_EQ(sound_->PlayCount(), 1u);

    main_.entries.clear();
    mark = Mark();
    // Deletion goes by the word's code, while the speakers go by row number, so the rows can be
    // renumbered after a deletion without hitting the wrong word.
    Page().CallExternal("ClickDelete", {"w-open"});
    EXPECT_EQ(NamesSince(mark), (Names{"clearSecList", "setUnWordCount", "showSecWrodsList"}));
    EXPECT_EQ(RawNamesSince(mark), (Names{"clearSecList", "setUnWordCount", "showSecWrodsLists"}));
    EXPECT_EQ(Since(mark, "showSecWrodsList")[0][4], "w-done");
    ASSERT_EQ(main_.Messages(), (std::vector<unsigned>{WM_WORD_RESULT}));
    EXPECT_EQ(main_.entries[0].text, "w-open");
    // The result number of a deletion, sent together with the word's code.
    EXPECT_EQ(main_.entries[0].number, 3);
    // The word's row stays in the database: deleting marks it with 2 in both Flag and nSign.
    EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db", "select Flag from UnfamiliarWords where Code='w-open'"), 2);
    EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db", "select nSign from UnfamiliarWords where Code='w-open'"), 2);
    // The counters change once the list closes.
    mark = Mark();
    // Running the loop with the list still open proves that no update is merely waiting in the
    // queue.
    loop_->RunPending();
    EXPECT_TRUE(NamesSince(mark).empty());
    Page().ClickElement("SECCLOSE");
    loop_->RunPending();
    // Two words were listed and one was deleted, which leaves 1. The step stays "firstStudy",
    // since unit 1 still has unstudied words.
    EXPECT_EQ(Since(mark, "showShuJiInfo"), (std::vector<Args>{{"1"}}));
    EXPECT_EQ(LastStep(), "firstStudy");
    EXPECT_TRUE(Reports().empty());
}

// ---- The windows the page opens ----

TEST_F(BookDlgTest, FirstStudyOpensTheStudyOrTheReviewOverThePage) {
    AddUsualTextbook();
    Open();
    struct Case {
        const char* unit;
        StudyMode mode;
    };
    // Unit 1 has unstudied words and gets the first study; all of unit 2's words are studied, so
    // the same button opens the review.
    for (const Case& c : {Case{kUnit1, StudyMode::FirstStudy}, Case{kUnit2, StudyMode::Review}}) {
        SCOPED_TRACE(c.unit);
        ClickTab(c.unit);
        page_.received.clear();
        bool seen = false;
        // Queued before the click, because the study window runs modally: the click does not
        // return until this step, running meanwhile, closes the window.
        driver_.Post([&] {
            auto* study = dynamic_cast<CStudyDlg*>(platform::WindowFromHandle(platform::FindWindow("StudyDlg")));
            ASSERT_NE(study, nullptr);
            // An ASSERT in here leaves only the lambda, so the flag tells the test afterwards that
            // the step really reached the window.
            seen = true;
            EXPECT_EQ(study->Mode(), c.mode);
            EXPECT_FALSE(page_.IsWindowEnabled());
            // The study window stands 75 to the right of and 10 below the page's corner on the
            // screen: 100 + 6 + 75 = 181 and 50 + 85 + 10 = 145.
            EXPECT_EQ(study->GetWindowRect(), (platform::Rect{100 + 6 + 75, 50 + 85 + 10, 477, 365}));
            PageOf(*study).FinishLoad();
            PageOf(*study).ClickElement("UNREMEMBER");
            PageOf(*study).ClickElement("CLOSE");
        });
        Page().ClickElement("FIRSTSTUDY");
        loop_->RunPending();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(page_.IsWindowEnabled());
        // The study window reported to the page and to the main window.
        EXPECT_EQ(std::count(page_.received.begin(), page_.received.end(), WM_UPDATE_UNIT_INFO), 1);
        // 2 is the result of "UNREMEMBER"; a deletion from the word list reports 3.
        EXPECT_EQ(main_.Of(WM_WORD_RESULT).back().number, 2);
    }
    session_->MemoryWords().WaitForHardCounts();
    // One log row for each of the two windows opened above.
    EXPECT_EQ(QueryInt("log.db", "select count(*) from StudyLog"), 2);
}

TEST_F(BookDlgTest, SecondStudyStudiesACopyOfTheUnitsSecondStudyWords) {
    AddTextbook({{kUnit1, "Unit 1", {1, 1}}});
    AddUnfamiliarWord({WordCode(kUnit1, 1), kUnit1, 0});
    AddUnfamiliarWord({WordCode(kUnit1, 2), kUnit1, 1});
    Open();
    ASSERT_EQ(page_.SecondStudyWords().size(), 2u);
    // The button and the message must lead to the same window with the same two words. The second
    // round also shows that the first one took nothing out of the page's list.
    for (const bool byMessage : {false, true}) {
        SCOPED_TRACE(byMessage);
        driver_.Post([&] {
            auto* study = dynamic_cast<CStudyDlg*>(platform::WindowFromHandle(platform::FindWindow("StudyDlg")));
            ASSERT_NE(study, nullptr);
            EXPECT_EQ(study->Mode(), StudyMode::SecondStudy);
            PageOf(*study).FinishLoad();
            EXPECT_EQ(pages_test::CallsOf(PageOf(*study), "setWordsNum")[0], (Args{"2"}));
            PageOf(*study).ClickElement("CLOSE");
        });
        if (byMessage) {
            platform::SendMessage(page_.Handle(), WM_START_SECOND_STUDY);
        } else {
            Page().ClickElement("SECONDSTUDY");
        }
        loop_->RunPending();
    }
    // The page's records are still its own.
    EXPECT_EQ(page_.SecondStudyWords()[0]->Code, WordCode(kUnit1, 1));
    // The word went in with nSign 0, so the 1 was stored by the study, while the page still holds
    // its record in first place.
    EXPECT_EQ(
        QueryInt("UnfamiliarWordsInfo.db", "select nSign from UnfamiliarWords where Code=?", {WordCode(kUnit1, 1)}), 1);
}

// Nothing to study a second time: the page says so and opens no study
// window, and the main window gets its parts back (after a test's
// "SECONDSTUDY" they are still disabled).
struct NoSecondStudyCase {
    const char* name;
    bool deletedWord;  // the unit's only unfamiliar word has left the book
    bool byMessage;    // WM_START_SECOND_STUDY, as the test window sends it
};
void PrintTo(const NoSecondStudyCase& c, std::ostream* os) {
    *os << c.name;
}

class BookDlgNoSecondStudy : public BookDlgTest, public ::testing::WithParamInterface<NoSecondStudyCase> {};

TEST_P(BookDlgNoSecondStudy, SaysSoWithoutOpeningTheStudyWindow) {
    const NoSecondStudyCase& c = GetParam();
    AddTextbook({{kUnit1, "Unit 1", {0, 0, 0}}});
    // The sign is 0, as for an open word, but Flag is 2. The flag alone must keep the word out of
    // the second study.
    if (c.deletedWord) AddUnfamiliarWord({WordCode(kUnit1, 1), kUnit1, 0, 2});
    Open();
    bool opened = false;
    // The responder runs while the message is up, the one moment at which a study window wrongly
    // opened behind it could be seen.
    boxes_->SetResponder([&](const platform::MessageBoxRequest&) {
        opened = platform::FindWindow("StudyDlg") != 0;
        return static_cast<int>(platform::IDOK);
    });
    // A study window that opens all the same loads its page and ends.
    driver_.Post([] {
        // Normally this finds no window and does nothing.
        if (auto* study = dynamic_cast<CStudyDlg*>(platform::WindowFromHandle(platform::FindWindow("StudyDlg")))) {
            PageOf(*study).FinishLoad();
        }
    });
    if (c.byMessage) {
        platform::SendMessage(page_.Handle(), WM_START_SECOND_STUDY);
    } else {
        Page().ClickElement("SECONDSTUDY");
    }
    loop_->RunPending();
    EXPECT_FALSE(opened) << "a study window stood behind the message";
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"没有需要熟记的生词，请学习其它内容。"}));
    EXPECT_EQ(main_.Count(WM_DISABLE_MAIN_CONTROLS), 0);
    // The message that enables the main window's parts is sent last, even though this page never
    // disabled them.
    EXPECT_EQ(main_.Messages().back(), WM_ENABLE_MAIN_CONTROLS);
    EXPECT_TRUE(page_.IsWindowEnabled());
}

INSTANTIATE_TEST_SUITE_P(Ways, BookDlgNoSecondStudy,
                         ::testing::Values(NoSecondStudyCase{"NeverStudied", false, false},
                                           NoSecondStudyCase{"NeverStudiedAfterATest", false, true},
                                           NoSecondStudyCase{"OnlyAWordThatLeftTheBook", true, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(BookDlgTest, TheUnitTestsGetASnapshotOfTheCurrentUnit) {
    AddUsualTextbook();
    Open();
    ClickTab(kUnit2);
    std::vector<std::pair<CBookDlg::UnitTestKind, std::string>> opened;
    // The runner takes the place of the test window, so nothing modal opens and the clicks return
    // at once. The checks on the book run inside the call, while the reference is known to be
    // valid.
    page_.SetUnitTestRunner([&](CBookDlg::UnitTestKind kind, CUserBook& book, platform::HWND bookWindow) {
        EXPECT_EQ(bookWindow, page_.Handle());
        ASSERT_NE(book.CurrentUnit(), nullptr);
        // Unit 2 has three words; a book left on unit 1 would give five.
        EXPECT_EQ(book.getTestWordCount(), 3);
        opened.emplace_back(kind, book.GetCurrentUnitCode());
    });
    Page().ClickElement("THIRDREMEMBER");
    Page().ClickElement("THIRDTESTSOUND");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], std::make_pair(CBookDlg::UnitTestKind::Written, std::string(kUnit2)));
    EXPECT_EQ(opened[1], std::make_pair(CBookDlg::UnitTestKind::Dictation, std::string(kUnit2)));
}

// The studies go through the page's runners, as its tests do: the first
// study or the review over a snapshot of the current unit, the second
// study over a copy of the unit's second-study words, each over this page
// and told of the main window; no study window of the page's own opens.
TEST_F(BookDlgTest, TheStudiesGoThroughThePagesRunners) {
    // Unit 1 has an unstudied word and so leads to the first study. Unit 2 is fully studied and
    // has one open second-study word, which makes both the review and the second study possible.
    AddTextbook({{kUnit1, "Unit 1", {0, 1}}, {kUnit2, "Unit 2", {1, 1}}});
    AddUnfamiliarWord({WordCode(kUnit2, 1), kUnit2, 0});
    Open();
    struct Run {
        std::string what;
        std::vector<std::string> words;
        platform::HWND page;
        platform::HWND main;
        // Lets the whole list of runs be compared at once, so that the order, the words and both
        // window handles are checked together.
        bool operator==(const Run&) const = default;
    };
    std::vector<Run> runs;
    page_.SetFirstStudyRunner(
        [&](CBookDlg::UnitStudyKind kind, CUserBook& book, platform::HWND bookWindow, platform::HWND mainWindow) {
            const char* what = kind == CBookDlg::UnitStudyKind::Review ? "review" : "first";
            runs.push_back({what, {book.GetCurrentUnitCode()}, bookWindow, mainWindow});
        });
    page_.SetSecondStudyRunner([&](CUnfamiliarWords& words, platform::HWND bookWindow, platform::HWND mainWindow) {
        // The codes are copied out because the word list is only lent to the runner for the call.
        std::vector<std::string> codes;
        for (const WordRecordPtr& word : words.Words()) codes.push_back(word->Code);
        runs.push_back({"second", codes, bookWindow, mainWindow});
    });
    ClickTab(kUnit1);
    Page().ClickElement("FIRSTSTUDY");
    ClickTab(kUnit2);
    Page().ClickElement("FIRSTSTUDY");
    Page().ClickElement("SECONDSTUDY");
    loop_->RunPending();
    const platform::HWND page = page_.Handle();
    const platform::HWND main = main_.Handle();
    EXPECT_EQ(runs, (std::vector<Run>{{"first", {kUnit1}, page, main},
                                      {"review", {kUnit2}, page, main},
                                      {"second", {WordCode(kUnit2, 1)}, page, main}}));
    EXPECT_EQ(platform::FindWindow("StudyDlg"), 0u);
}

// Without a runner of its owner's, a unit test opens the test window itself.
TEST_F(BookDlgTest, AUnitTestOpensTheTestWindowByDefault) {
    AddUsualTextbook();
    Open();
    ClickTab(kUnit2);
    // Written by the worker and read by both threads, hence atomic.
    std::atomic<bool> opened{false};
    // The test window runs modally; a worker closes it as a pupil would.
    std::thread closer([&] {
        // Looks for the window at most 500 times, 10 ms apart, so for about 5 seconds. The worker
        // is needed because the click below blocks this thread while the test window is up.
        for (int i = 0; i < 500 && !opened; ++i) {
            if (const platform::HWND window = platform::FindWindow("TestDlg")) {
                opened = true;
                platform::SendMessage(window, WM_CLOSEPAGE);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    Page().ClickElement("THIRDTESTSOUND");
    // The join has to come before `closer` is destroyed, since destroying a joinable std::thread
    // ends the process.
    closer.join();
    EXPECT_TRUE(opened);
    EXPECT_EQ(platform::FindWindow("TestDlg"), 0u);
}

TEST_F(BookDlgTest, TextbookChoiceAndRegistrationGoThroughTheMainWindow) {
    AddUsualTextbook();
    Open();
    main_.entries.clear();
    Page().ClickElement("CHANGEBOOK");
    loop_->RunPending();
    // The click only asks the main window to open the choice; the page does not open it by itself.
    EXPECT_EQ(main_.Messages(), (std::vector<unsigned>{WM_OPEN_BOOK_SELECT}));

    platform::Rect rect;
    platform::HWND owner = 0;
    page_.SetBookChoiceRunner([&](const platform::Rect& r, platform::HWND o) {
        rect = r;
        owner = o;
    });
    page_.SetPageRect(100, 50, 802, 502);
    // Called directly, as the click above went no further than the message. The rectangle set
    // beforehand goes to the runner unchanged, with the main window as owner.
    page_.LoadSelectBookDlg();
    EXPECT_EQ(rect, (platform::Rect{100, 50, 802, 502}));
    EXPECT_EQ(owner, main_.Handle());

    using Registration = std::pair<platform::HWND, platform::HWND>;
    std::vector<Registration> registrations;
    page_.SetRegistrationRunner(
        [&](platform::HWND page, platform::HWND notify) { registrations.emplace_back(page, notify); });
    // Both links must reach the same runner, each with the page and the window to be notified.
    Page().ClickElement("REGISTER");
    Page().ClickElement("REGISTERBTN");
    EXPECT_EQ(registrations,
              (std::vector<Registration>{{page_.Handle(), main_.Handle()}, {page_.Handle(), main_.Handle()}}));
}

// The registration is the program's: without its runner the links open nothing.
TEST_F(BookDlgTest, WithoutTheProgramsRunnerTheRegisterLinksOpenNothing) {
    AddUsualTextbook();
    Open();
    main_.entries.clear();
    Page().ClickElement("REGISTERBTN");
    loop_->RunPending();
    EXPECT_EQ(platform::FindWindow("注册"), 0u);
    EXPECT_TRUE(main_.entries.empty());
}

TEST_F(BookDlgTest, WithoutAMainWindowNothingMeantForItReachesThePage) {
    AddUsualTextbook();
    AddUnfamiliarWord({"w-open", kUnit1, 0});
    // The page is created inside the main window but never told of it, so being its child must not
    // be enough for the messages to go there.
    Open(kBook, false);
    // The tab, the plan and the deletion each lead to a message for the main window when the page
    // knows it.
    ClickTab(kUnit1);
    Page().CallExternal("ClickSetPlan", {"2"});
    Page().ClickElement("SECONDWORDSLIST");
    Page().CallExternal("ClickDelete", {"w-open"});
    loop_->RunPending();
    for (unsigned msg : {WM_SHOWUNITPLAN, WM_REDRAWPLAN, WM_WORD_RESULT}) {
        EXPECT_EQ(std::count(page_.received.begin(), page_.received.end(), msg), 0) << msg;
    }
    EXPECT_TRUE(main_.entries.empty());
    // The fill itself does not depend on the main window and still ran, exactly once.
    EXPECT_TRUE(pages_test::CallsOf(Page(), "setBookName").size() == 1);
}

// While a word list is open Esc reaches the page, which closes the list as
// its close button does; the close (or a new page) makes Esc the host's again.
TEST_F(BookDlgTest, EscReachesThePageOnlyWhileAWordListIsOpen) {
    AddUsualTextbook();
    Open();
    const struct {
        const char* open;
        const char* close;
    } lists[] = {{"FIRSTWORDSLIST", "CLOSELIST"}, {"SECONDWORDSLIST", "SECCLOSE"}};
    for (const auto& list : lists) {
        Page().ClickElement(list.open);
        // PressKey returns true when the host swallows the key and false when the page gets it.
        // Enter stays swallowed even while a list is open.
        EXPECT_FALSE(Page().PressKey(platform::VK_ESCAPE)) << list.open;
        EXPECT_TRUE(Page().PressKey(platform::VK_RETURN)) << list.open;
        Page().ClickElement(list.close);
        EXPECT_TRUE(Page().PressKey(platform::VK_ESCAPE)) << list.close;
    }
    Page().ClickElement("FIRSTWORDSLIST");
    // The list is left open here, so it is the navigation and not a close button that has to give
    // Esc back to the host.
    platform::SendMessage(page_.Handle(), WM_SET_CURRENT_BOOK, std::string());  // another page
    EXPECT_TRUE(Page().PressKey(platform::VK_ESCAPE)) << "the new page has no list open";
}

TEST_F(BookDlgTest, RightClicksEscAndEnterNeverReachThePage) {
    AddUsualTextbook();
    Open();
    EXPECT_TRUE(Page().PressKey(platform::VK_ESCAPE));
    EXPECT_TRUE(Page().PressKey(platform::VK_RETURN));
    EXPECT_TRUE(Page().PressRightButton());
    // An ordinary key must still get through, or the page could not be typed into.
    EXPECT_FALSE(Page().PressKey('A'));
    EXPECT_EQ(Page().Flags().noContextMenu, true);
    EXPECT_EQ(Page().Flags().noScrollBars, true);
    EXPECT_EQ(page_.GetWindowText(), "BookDialog");
    // The window text also serves as the name by which FindWindow finds the page.
    EXPECT_EQ(platform::FindWindow("BookDialog"), page_.Handle());
}

}  // namespace
}  // namespace pages_test
