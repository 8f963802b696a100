// Today's review page over a FakePage: its set-up tells the main window which
// tab to show, it fills the page with the words due, a refresh builds the
// list once, and its methods open the study and test windows over the words
// due at the moment of the click.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "data/wordbook/TodayWords.h"
#include "pages/ReviewWindows.h"
#include "pages/StudyDlg.h"
#include "pages/TestDlg.h"
#include "pages/TodayWordsDlg.h"
#include "pages/UnfamiliarWordsDlg.h"
#include "pages/WindowMessages.h"
#include "platform/InputMessages.h"
#include "tests/common/LoopScript.h"
#include "tests/pages/page_functions.h"
#include "tests/pages/review_fixture.h"

namespace {

using namespace review_test;
using Args = std::vector<std::string>;

constexpr const char* kDue = "2013-05-06 08:00:00";     // one day before now: due
constexpr const char* kNotDue = "2013-05-07 07:00:00";  // due tomorrow

// What an opener was given when the page called it. A test window is handed no main window, so
// main stays 0 for "writing" and "dictation".
struct OpenedWindow {
    std::string what;
    std::vector<std::string> codes;
    platform::HWND page = 0;
    platform::HWND main = 0;
};

class TodayWordsDlgTest : public ReviewTest {
protected:
    // The openers are replaced by ones that record and return at once, so a click on the page runs
    // no modal window in these tests.
    void SetUp() override {
        ReviewTest::SetUp();
        pages::ReviewWindows windows;
        windows.studyTodayWords = [this](CTodayWords& words, platform::HWND page, platform::HWND mainWindow) {
            opened_.push_back({"study", Codes(words), page, mainWindow});
            // Runs inside the opener, after the entry is recorded, so a test can act as the open
            // window or throw from it while the page's method is still on the stack.
            if (onOpen_) onOpen_();
        };
        windows.testTodayWords = [this](CTodayWords& words, pages::ReviewTest test, platform::HWND page) {
            opened_.push_back({test == pages::ReviewTest::Writing ? "writing" : "dictation", Codes(words), page, 0});
            if (onOpen_) onOpen_();
        };
        page_.SetReviewWindows(std::move(windows));
    }

    // Copies the codes out during the call, so the record does not depend on how long the page
    // keeps the list it passed.
    static std::vector<std::string> Codes(const CTodayWords& words) {
        std::vector<std::string> codes;
        for (const WordRecordPtr& word : words.Words()) codes.push_back(word->Code);
        return codes;
    }

    // The page as the main window makes it: created, then navigated and loaded.
    void Open() {
        // A failed ASSERT here leaves only Open, not the test that called it.
        ASSERT_TRUE(page_.Create(main_.Handle()));
        page_.NavigateLocal(CTodayWordsDlg::kPage);
        PageOf(page_).FinishLoad();
    }

    std::vector<std::string> Calls() { return CallNames(PageOf(page_)); }
    // Gives the arguments of each call of that name in order, with a batch of rows taken apart
    // into single rows, so a test reads the same however the rows were sent.
    std::vector<Args> ArgsOf(const std::string& name) {
        std::vector<Args> found;
        for (const auto& call : testsupport::RowByRow(PageOf(page_))) {
            if (call.name == name) found.push_back(call.args);
        }
        return found;
    }

    std::vector<OpenedWindow> opened_;
    std::function<void()> onOpen_;
    // Declared last and so destroyed first: the openers it holds capture the fixture and use
    // opened_ and onOpen_, which must outlive it.
    CTodayWordsDlg page_;
};

// The one word is only an hour old at the fixture's time, so the list is empty: no wordcount call
// is made, and the main window is sent to the textbook.
TEST_F(TodayWordsDlgTest, WithNothingDueTheMainWindowShowsTheTextbookAndThePageItsEmptyState) {
    AddWord({.code = "later", .addDate = kNotDue});
    Open();
    EXPECT_EQ(main_.Messages(), (std::vector<unsigned>{WM_GOTOBOOKPAGE}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"addSpaceRow", "dispBlank"}));
    // Blank rows fill the list up to eight: none listed gives 8 here, and three listed give 5 in
    // the next test.
    EXPECT_EQ(ArgsOf("addSpaceRow"), (std::vector<Args>{{"8"}}));
    EXPECT_EQ(ArgsOf("dispBlank"), (std::vector<Args>{{"0"}}));
}

// Five records, three listed: "later" is not due yet and "gone" has Flag 2. The rows keep the
// order in which the words were added, not the order of their dates.
TEST_F(TodayWordsDlgTest, DueWordsAreListedInBookOrderAndTheMainWindowShowsToday) {
    AddWord({.code = "w1", .addDate = kDue, .chinese = "n. 尺子<br>v. 统治"});
    AddWord({.code = "later", .addDate = kNotDue});
    AddWord({.code = "gone", .flag = 2, .addDate = kDue});
    // A word with a profile shows it in the second column, where the others show 提示. Its date lies
    // two days and one second before now.
    AddWord({.code = "w2", .state = 2, .addDate = "2013-05-05 07:59:59", .profile = "a ruler"});
    AddWord({.code = "w3", .addDate = "2013-05-05 23:30:00"});
    Open();
    EXPECT_EQ(main_.Messages(), (std::vector<unsigned>{WM_GOTOTODAYPAGE}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"wordcount", "addRow", "addRow", "addRow", "addSpaceRow"}));
    // The rows went in one call, not one waited call each.
    EXPECT_EQ(RawCallNames(PageOf(page_)), (std::vector<std::string>{"wordcount", "addRows", "addSpaceRow"}));
    EXPECT_EQ(ArgsOf("wordcount"), (std::vector<Args>{{"3"}}));
    // The <br> between two senses is dropped, so they run together, and the date column keeps only
    // the day of addDate.
    EXPECT_EQ(ArgsOf("addRow"), (std::vector<Args>{{"spell-w1", "提示", "n. 尺子v. 统治", "2013-05-06"},
                                                   {"spell-w2", "a ruler", "生词w2又一义", "2013-05-05"},
                                                   {"spell-w3", "提示", "生词w3又一义", "2013-05-05"}}));
    EXPECT_EQ(ArgsOf("addSpaceRow"), (std::vector<Args>{{"5"}}));
    // The window must be found by its title, since the refresh test below sends its message to the
    // window found that way.
    EXPECT_EQ(platform::FindWindow(CTodayWordsDlg::kTitle), page_.Handle());
}

// Separates the two ways to a fill: after Refresh the load shows the list Refresh built, while a
// plain navigation builds a new one.
TEST_F(TodayWordsDlgTest, ARefreshBuildsTheListOnceAndItsFillShowsThatList) {
    AddWord({.code = "w1", .addDate = kDue});
    Open();
    // The number of calls so far serves as the starting point, so that the check below sees the
    // calls of the refresh alone.
    const std::size_t before = PageOf(page_).ScriptCalls().size();
    // The order matters: Refresh takes its list here, before w2 is added, so the fill after it has
    // one addRow although two words are due by then.
    page_.Refresh();
    // A word that comes due between the refresh and its fill waits for the next build.
    AddWord({.code = "w2", .addDate = kDue});
    PageOf(page_).FinishLoad();
    EXPECT_EQ(CallNames(PageOf(page_), before), (std::vector<std::string>{"wordcount", "addRow", "addSpaceRow"}));

    // A load that is no refresh of the page's (the main window navigating it) builds the list anew.
    const std::size_t afterRefresh = PageOf(page_).ScriptCalls().size();
    // Both words are due and this load belongs to no refresh, so the new list has two rows.
    page_.NavigateLocal(CTodayWordsDlg::kPage);
    PageOf(page_).FinishLoad();
    EXPECT_EQ(CallNames(PageOf(page_), afterRefresh),
              (std::vector<std::string>{"wordcount", "addRow", "addRow", "addSpaceRow"}));
}

TEST_F(TodayWordsDlgTest, TheRefreshMessageLoadsThePageAgainWithTheWordsDueNow) {
    AddWord({.code = "w1", .addDate = kDue});
    AddWord({.code = "w2", .addDate = kNotDue});
    Open();
    // After a day w2 is 25 hours old and has become due; nothing in the page changes until it is
    // told to refresh.
    clock_->AdvanceSeconds(24 * 3600);
    // Sent, not posted: the page has handled the message when the call returns, so the second
    // navigation can be checked without running the loop.
    platform::SendMessage(platform::FindWindow(CTodayWordsDlg::kTitle), WM_REFRESH_TODAY_WORDS);
    EXPECT_EQ(PageOf(page_).Navigations().size(), 2u);
    PageOf(page_).FinishLoad();
    EXPECT_EQ(ArgsOf("wordcount"), (std::vector<Args>{{"1"}, {"2"}}));
}

// The page's list was filled with w1 alone, yet the openers get w1 and w2, so a click reads the
// due words afresh and does not pass on what the page shows.
TEST_F(TodayWordsDlgTest, StudyAndBothTestsRunOverTheWordsDueAtTheClick) {
    AddWord({.code = "w1", .addDate = kDue});
    Open();
    AddWord({.code = "w2", .addDate = kDue});
    ASSERT_TRUE(PageOf(page_).CallExternal("ClickStudy", {}));
    ASSERT_TRUE(PageOf(page_).CallExternal("ClickTest", {}));
    ASSERT_TRUE(PageOf(page_).CallExternal("ClickListenWrite", {}));
    ASSERT_EQ(opened_.size(), 3u);
    EXPECT_EQ(opened_[0].what, "study");
    EXPECT_EQ(opened_[0].page, page_.Handle());
    EXPECT_EQ(opened_[0].main, main_.Handle());
    EXPECT_EQ(opened_[1].what, "writing");
    EXPECT_EQ(opened_[2].what, "dictation");
    for (const OpenedWindow& window : opened_) EXPECT_EQ(window.codes, (std::vector<std::string>{"w1", "w2"}));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(TodayWordsDlgTest, TheStudiedWordsLeaveTheListWhenTheStudyTellsThePage) {
    AddWord({.code = "w1", .addDate = kDue});
    AddWord({.code = "w2", .addDate = kDue});
    Open();
    // The study window reviews w1 (one step up the ladder, saved) and tells the page at its end.
    onOpen_ = [this] {
        // Copies the records into a list of its own and works on that, as the study window would,
        // leaving the session's list as it is.
        CTodayWords* today = session_->TodayWords();
        CTodayWords words;
        for (const WordRecordPtr& record : today->Words()) words.Append(record);
        // Moves the first word, w1, one step up, and Save writes that to the book; without the
        // save the rebuilt list would still hold w1 as due.
        words.GetNextWord(0);
        words.Save();
        // Posted, so the page gets it only when the loop runs, after ClickStudy has returned.
        platform::PostMessage(page_.Handle(), WM_REFRESH_TODAY_WORDS);
    };
    ASSERT_TRUE(PageOf(page_).CallExternal("ClickStudy", {}));
    // Delivers the posted refresh, which starts the navigation; FinishLoad then completes it and
    // the second fill follows. Skipping either leaves only the first wordcount.
    loop_->RunPending();
    PageOf(page_).FinishLoad();
    EXPECT_EQ(ArgsOf("wordcount"), (std::vector<Args>{{"2"}, {"1"}}));
    // The last row of all belongs to the second fill: w2 is still listed, with its date unchanged.
    EXPECT_EQ(ArgsOf("addRow").back(), (Args{"spell-w2", "提示", "生词w2又一义", "2013-05-06"}));
}

TEST_F(TodayWordsDlgTest, PageMethodsTellTheMainWindowWhereToGo) {
    Open();
    // Drops the message the page sent while it was set up, so only those of the two clicks remain
    // to be compared.
    main_.entries.clear();
    ASSERT_TRUE(PageOf(page_).CallExternal("ClickBack", {}));
    ASSERT_TRUE(PageOf(page_).CallExternal("StudyNewWord", {}));
    EXPECT_EQ(main_.Messages(), (std::vector<unsigned>{WM_SHOWBOOKPAGE, WM_GOTOBOOKPAGE}));
    ASSERT_TRUE(PageOf(page_).CallExternal("tasklist", {}));
    EXPECT_EQ(ArgsOf("setShowBox"), (std::vector<Args>{{""}}));
}

// A tab page lives as long as the main window, so what would close an ordinary dialog must leave
// this one created and visible.
TEST_F(TodayWordsDlgTest, OkCancelAndTheKeysDoNotEndTheTabPage) {
    Open();
    page_.ShowWindow(true);
    EXPECT_TRUE(PageOf(page_).ClickElement("ButtonOK"));
    EXPECT_TRUE(PageOf(page_).ClickElement("ButtonCancel"));
    platform::SendMessage(page_.Handle(), platform::WM_CLOSE);
    EXPECT_TRUE(PageOf(page_).PressKey(platform::VK_ESCAPE));
    EXPECT_TRUE(PageOf(page_).PressKey(platform::VK_RETURN));
    EXPECT_TRUE(PageOf(page_).PressRightButton());
    EXPECT_TRUE(PageOf(page_).PressRightButton(true));
    // Ordinary keys are not swallowed and go on to the page, unlike Escape and Return above.
    EXPECT_FALSE(PageOf(page_).PressKey('A'));
    // A close could also be posted, so the queue is emptied before the page is checked.
    loop_->RunPending();
    EXPECT_TRUE(page_.IsCreated());
    EXPECT_TRUE(page_.IsWindowVisible());
}

// The exception leaves the opener and is caught inside the page's method: CallExternal still
// succeeds, and the report joins the method's name, its own caption and the exception's text.
TEST_F(TodayWordsDlgTest, AFailingWindowIsReportedWithTheMethodsTexts) {
    Open();
    onOpen_ = [] { throw std::runtime_error("the window failed"); };
    ASSERT_TRUE(PageOf(page_).CallExternal("ClickStudy", {}));
    ASSERT_TRUE(PageOf(page_).CallExternal("ClickListenWrite", {}));
    EXPECT_EQ(Reports(),
              (std::vector<std::string>{"void CTodayWordsDlg::ClickStudy | 今日任务出错: the window failed",
                                        "void CTodayWordsDlg::ClickListenWrite | 学习今日出错: the window failed"}));
}

// With the program's openers: the study window, in today's mode, over the
// words due; closed, it has the page build its list again.
TEST_F(ReviewTest, TheStudyOfTodaysWordsIsTheStudyWindowInTodaysMode) {
    AddWord({.code = "w1", .addDate = kDue});
    AddWord({.code = "w2", .addDate = kDue});
    // A page of its own, not the one of TodayWordsDlgTest, so no opener is replaced and the click
    // opens the real study window.
    CTodayWordsDlg page;
    ASSERT_TRUE(page.Create(main_.Handle()));
    page.NavigateLocal(CTodayWordsDlg::kPage);
    PageOf(page).FinishLoad();
    testsupport::LoopScript driver;  // runs the test's steps inside the window's loop
    std::optional<StudyMode> mode;
    std::string firstWord;
    // Posted before the click because ClickStudy does not return until the study window closes;
    // the step waits in the queue and is run by that window's own loop.
    driver.Post([&] {
        auto* study = dynamic_cast<CStudyDlg*>(platform::WindowFromHandle(platform::FindWindow(CStudyDlg::kTitle)));
        ASSERT_NE(study, nullptr);
        mode = study->Mode();
        testsupport::FinishLoadWith(PageOf(*study), testsupport::kStudyPageFunctions);
        // The code is copied now, since the window and its words are gone by the time it is
        // checked.
        if (study->CurrentWord()) firstWord = study->CurrentWord()->code;
        // Ends the modal loop; without it ClickStudy would not return.
        PageOf(*study).ClickElement("CLOSE");
    });
    ASSERT_TRUE(PageOf(page).CallExternal("ClickStudy", {}));
    // An optional, so a step that never ran leaves it empty and fails the comparison, where a
    // plain enum could match by chance.
    EXPECT_EQ(mode, StudyMode::TodayWords);
    EXPECT_EQ(firstWord, "w1");
    loop_->RunPending();
    EXPECT_EQ(PageOf(page).Navigations().size(), 2u);  // WM_REFRESH_TODAY_WORDS from the study window
    EXPECT_TRUE(Reports().empty());
}

// One click and what the test window must report for it; page is "today" for today's list, and any
// other value picks the book.
struct ProgramTestCase {
    const char* page;
    const char* method;
    TestSource source;
    TestKind kind;
};

// With the program's openers: the test window, over the page's words, in
// writing or by dictation, its source today's list or the book.
TEST_F(ReviewTest, TheTestsAreTheTestWindowOverThePagesWords) {
    AddWord({.code = "w1", .addDate = kDue});
    AddWord({.code = "later", .addDate = kNotDue});
    CTodayWordsDlg today;
    ASSERT_TRUE(today.Create(main_.Handle()));
    CUnfamiliarWordsDlg book;
    MemoWorker::Options quiet;
    // Keeps the book's memo worker from asking the site: each fetch answers at once with no memos.
    quiet.fetch = [](const std::string&, const std::atomic<bool>&) { return std::vector<tagWordMemo>{}; };
    // Has to come before Create, which starts the worker.
    book.SetMemoWorkerOptions(quiet);
    ASSERT_TRUE(book.Create(main_.Handle()));
    for (CDHtmlDialog* page : std::initializer_list<CDHtmlDialog*>{&today, &book}) {
        // The name of the page file plays no part here; the load is needed so that each page fills
        // its list before it is clicked.
        page->NavigateLocal("x.html");
        PageOf(*page).FinishLoad();
    }
    const ProgramTestCase cases[] = {
        {"today", "ClickTest", TestSource::TodayWords, TestKind::Writing},
        {"today", "ClickListenWrite", TestSource::TodayWords, TestKind::Dictation},
        {"book", "ClickTest", TestSource::UnfamiliarWords, TestKind::Writing},
        {"book", "ClickListenWrite", TestSource::UnfamiliarWords, TestKind::Dictation},
    };
    testsupport::LoopScript driver;  // runs the test's steps inside the window's loop
    for (const ProgramTestCase& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.method);
        // Fresh for each case, so a step that does not run cannot pass on the values of the case
        // before.
        std::optional<TestSource> source;
        std::optional<TestKind> kind;
        int total = -1;
        // The captures by reference hold because CallExternal returns only after the test window
        // has run this step and closed.
        driver.Post([&] {
            auto* test = dynamic_cast<CTestDlg*>(platform::WindowFromHandle(platform::FindWindow("TestDlg")));
            ASSERT_NE(test, nullptr);
            source = test->Source();
            kind = test->Kind();
            testsupport::FinishLoadWith(PageOf(*test), testsupport::kTestPageFunctions);
            total = test->Total();
            PageOf(*test).ClickElement("CLOSE");
        });
        // The cast gives both branches the common base type; the two page classes are siblings,
        // and the conditional operator would find no common type for them.
        CDHtmlDialog& page = std::string(c.page) == "today" ? static_cast<CDHtmlDialog&>(today) : book;
        ASSERT_TRUE(PageOf(page).CallExternal(c.method, {}));
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(kind, c.kind);
        // Today's list holds the word due; the book both words under review.
        EXPECT_EQ(total, c.source == TestSource::TodayWords ? 1 : 2);
    }
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
