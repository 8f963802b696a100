// The test window, headless: what it asks of its page, how it moves from word
// to word, what a unit test stores and in which order, the result page, the
// ways out, the list tests and the failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "data/common/PlanDays.h"
#include "pages/TestDlg.h"
#include "pages/WindowMessages.h"
#include "platform/InputMessages.h"
#include "tests/pages/test_dlg_fixture.h"

namespace {

using namespace testdlg_test;
using platform::FakePage;

// The full list of codes the main window may hold once a test has opened. It is compared as a
// whole, so an extra message at opening fails the test just as a lacking one does.
constexpr unsigned kShownMsgs[] = {WM_DISABLE_MAIN_CONTROLS};

// Drops the arguments and keeps the order of the calls, so that a sequence can be compared on its
// own and the arguments checked one function at a time.
std::vector<std::string> Names(const FakePage& page) {
    std::vector<std::string> names;
    for (const auto& call : page.ScriptCalls()) names.push_back(call.name);
    return names;
}

// ---- Opening ----

struct KindCase {
    // The one field the empty unit tests read. They leave the other three blank, because no word
    // is shown there.
    TestKind kind;
    const char* page;
    const char* resultPage;
    // Holds function names without arguments, in call order, for everything the page is told up to
    // and including its first word.
    std::vector<std::string> firstWordCalls;
};
// GoogleTest finds this by argument-dependent lookup and uses it to name the parameter in a
// failure. Without it a struct would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* out) {
    *out << (c.kind == TestKind::Dictation ? "dictation" : "writing");
}

class TestDlgKinds : public TestDlgTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(TestDlgKinds, OpensItsPageOverTheOpenerAndTellsTheMainWindow) {
    // The opener needs a known place before the dialog opens, since the expected rectangle follows
    // from it: the dialog's corner lies at 275, 150, which is 75 and 50 in from the opener's 200,
    // 100.
    bookPage.MoveWindow(200, 100, 600, 400);
    CTestDlg& dlg = OpenUnitTest(GetParam().kind);

    EXPECT_EQ(dlg.GetWindowText(), "TestDlg");
    EXPECT_EQ(platform::FindWindow("TestDlg"), dlg.Handle());
    EXPECT_EQ(Page().Navigations(), Args{CDHtmlDialog::LocalPageUrl(GetParam().page)});
    EXPECT_EQ(dlg.GetWindowRect(), (platform::Rect{275, 150, 477, 313}));
    EXPECT_TRUE(Page().Flags().noSelection);
    EXPECT_TRUE(Page().Flags().noScrollBars);
    EXPECT_EQ(Page().ExternalMethods(), std::nullopt) << "the test pages get no window.external";
    EXPECT_EQ(MainCodes(), std::vector<unsigned>(std::begin(kShownMsgs), std::end(kShownMsgs)));
}

// Checks the order by names first, then the arguments. Comparing whole lists of calls also proves
// that the page was told each of these things once for the first word.
TEST_P(TestDlgKinds, TheFirstWordGoesToThePageInTheOrderOfItsKind) {
    OpenUnitTest(GetParam().kind);

    EXPECT_EQ(Names(Page()), GetParam().firstWordCalls);
    EXPECT_EQ(Page().CallsOf("setWordsNum"), std::vector<Args>{{"10"}});
    EXPECT_EQ(Page().CallsOf("setNowPos"), std::vector<Args>{{"1"}});
    EXPECT_EQ(Page().CallsOf("setWrongCount"), std::vector<Args>{{"0"}});
    EXPECT_EQ(Page().CallsOf("add_textbox_btn"), std::vector<Args>{{"apple"}});
    EXPECT_EQ(Page().CallsOf("initT"), std::vector<Args>{{"10"}});
    // A dictation gives the page the spelling alone, while a written test adds the part of speech
    // and the sense.
    const Args info = GetParam().kind == TestKind::Dictation ? Args{"apple"} : Args{"apple", "n. 苹果"};
    EXPECT_EQ(Page().CallsOf("setInfo"), std::vector<Args>{info});
}

TEST_P(TestDlgKinds, EveryNextWordIsShownAndTheResultPageOfTheKindFollowsTheLast) {
    CTestDlg& dlg = OpenUnitTest(GetParam().kind);
    Answer("apple");
    // Positions on the page count from 1, so the second word is 2.
    EXPECT_EQ(Page().CallsOf("setNowPos").back(), Args{"2"});
    EXPECT_EQ(Page().CallsOf("add_textbox_btn").back(), Args{"banana"});
    EXPECT_EQ(Page().CallsOf("goToNext").size(), 1u);

    // The list holds the positions to answer wrong. An empty one finishes the test from the
    // current word, here the second, with right answers.
    AnswerAll({});
    EXPECT_EQ(dlg.GetPhase(), CTestDlg::kResult);
    EXPECT_EQ(dlg.GetAnswerState(), CTestDlg::kEnded);
    EXPECT_EQ(Page().Navigations().back(), CDHtmlDialog::LocalPageUrl(GetParam().resultPage));
    // The last right answer must lead to the result page without another setNowPos, which would
    // have said 11 of 10.
    EXPECT_EQ(Page().CallsOf("setNowPos").back(), Args{"10"}) << "never beyond the last word";
    // Index 6 is the seventh word, which has two senses. They reach the page joined with nothing
    // between them, and a dictation has no such argument to check.
    if (GetParam().kind == TestKind::Writing) {
        EXPECT_EQ(Page().CallsOf("setInfo")[6], (Args{"peach", "n. 桃子adj. 桃色的"})) << "senses run together";
    }
}

// The two lists differ in one place: a dictation adds the text box before it sets the caret, a
// written test does it the other way round.
INSTANTIATE_TEST_SUITE_P(Kinds, TestDlgKinds,
                         ::testing::Values(KindCase{TestKind::Dictation,
                                                    "TestSound.htm",
                                                    "TestSoundResult.html",
                                                    {"setWordsNum", "setNowPos", "setWrongCount", "setInfo",
                                                     "add_textbox_btn", "setCaretPosition", "initT"}},
                                           KindCase{TestKind::Writing,
                                                    "TestChinese.htm",
                                                    "TestChineseResult.html",
                                                    {"setWordsNum", "setNowPos", "setWrongCount", "setInfo",
                                                     "setCaretPosition", "add_textbox_btn", "initT"}}),
                         [](const auto& p) { return p.param.kind == TestKind::Dictation ? "Dictation" : "Writing"; });

// ---- The answers: state and events ----

struct Step {
    const char* what;
    std::function<void(TestDlgTest&)> act;
    // 0 while the word shown waits for an answer, 1 after a wrong answer has been given to it.
    int answerState;
    int position;
    // Grows when a word is first shown, so it is 1 before any answer, and showing the same word
    // again leaves it alone.
    int asked;
    // Counts words, not attempts: a second wrong answer to the same word leaves it as it was.
    int wrong;
};

TEST_F(TestDlgTest, EachEventMovesTheTestAsThePupilExpects) {
    CTestDlg& dlg = OpenUnitTest(TestKind::Writing);
    // The rows are one continuous run, each starting from the state the row before it left.
    // Inserting, removing or moving a row changes the expected numbers of those after it.
    const std::vector<Step> steps = {
        {"a right answer moves on", [](TestDlgTest& t) { t.Answer("apple"); }, 0, 2, 2, 0},
        {"a wrong one stays", [](TestDlgTest& t) { t.Answer("bananna"); }, 1, 2, 2, 1},
        {"wrong again counts once", [](TestDlgTest& t) { t.Answer("banan"); }, 1, 2, 2, 1},
        {"Enter after a wrong answer moves on", [](TestDlgTest& t) { t.Enter(); }, 0, 3, 3, 1},
        {"Enter commits, trimmed and in any case",
         [](TestDlgTest& t) {
             // Both the blanks around the word and its capitals have to be ignored for this to
             // match "orange" and move from position 3 to 4.
             t.Type("  ORANGE ");
             t.Enter();
         },
         0, 4, 4, 1},
        {"NEXT passes a word over", [](TestDlgTest& t) { t.Click("NEXT"); }, 0, 5, 5, 1},
        {"TESTCHINESE shows it again", [](TestDlgTest& t) { t.Click("TESTCHINESE"); }, 0, 5, 5, 1},
        {"a wrong answer on it", [](TestDlgTest& t) { t.Answer("grap"); }, 1, 5, 5, 2},
        {"NEXT after a wrong answer", [](TestDlgTest& t) { t.Click("NEXT"); }, 0, 6, 6, 2},
        {"Enter on an empty box is wrong", [](TestDlgTest& t) { t.Enter(); }, 1, 6, 6, 3},
    };
    for (const Step& step : steps) {
        step.act(*this);
        SCOPED_TRACE(step.what);
        EXPECT_EQ(dlg.GetAnswerState(), step.answerState);
        EXPECT_EQ(dlg.Position(), step.position);
        // The index into the word list counts from 0, the position shown to the pupil from 1.
        EXPECT_EQ(dlg.WordIndex(), step.position - 1);
        EXPECT_EQ(dlg.Tally().AskedCount(), step.asked);
        EXPECT_EQ(dlg.Tally().WrongCount(), step.wrong);
        // The page gets its wrong count when a word is shown, not when an answer is judged. After
        // a wrong answer it still has the older figure, for example 0 while the tally says 1, so
        // the check waits for the answering state.
        if (step.answerState == CTestDlg::kAnswering) {
            EXPECT_EQ(Page().CallsOf("setWrongCount").back(), Args{std::to_string(step.wrong)})
                << "the page's count, brought up to date with each word";
        }
    }
    // Two wrong words are left in this run, banana by Enter and grape by the NEXT button. The
    // button does not call the page's next function.
    EXPECT_EQ(Page().CallsOf("next").size(), 1u) << "only Enter after a wrong answer";
    // The two right answers are apple and the typed ORANGE. Words passed over or left after a
    // mistake add nothing here.
    EXPECT_EQ(Page().CallsOf("goToNext").size(), 2u) << "after each right answer";
    EXPECT_EQ(Page().CallsOf("setNowPos").back(), Args{"6"});
    // GoogleTest evaluates the streamed text only when the check fails, so front() is not reached
    // on an empty list.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(TestDlgTest, AUnitTestTellsTheMainWindowOfEveryAnswerAndKeepsTheWrongWordsAsInstantWords) {
    OpenUnitTest(TestKind::Writing);
    Answer("apple");
    Answer("x");
    Answer("y");
    Enter();

    // A right answer is sent as 3 and a wrong one as 2. The second word is answered wrong twice
    // and sent twice, though the tally counts it once, and the Enter that leaves it sends nothing.
    const std::vector<Message> results = {
        {WM_WORD_RESULT, "fruit_w01", 3}, {WM_WORD_RESULT, "fruit_w02", 2}, {WM_WORD_RESULT, "fruit_w02", 2}};
    std::vector<Message> seen;
    // The main window has also received the opening message, so the results are picked out before
    // they are compared.
    for (const Message& m : mainWindow.messages) {
        if (m.msg == WM_WORD_RESULT) seen.push_back(m);
    }
    EXPECT_EQ(seen, results);
    // Stops the test here if the count is off, because the lines below index the first element.
    // One entry after two wrong answers shows that a repeated mistake does not add the word again.
    ASSERT_EQ(session->MemoryWords().GetCount(), 1);
    EXPECT_EQ(session->MemoryWords().Words()[0]->Code, "fruit_w02");
    EXPECT_EQ(session->MemoryWords().Words()[0]->UnitCode, kUnit);
    EXPECT_EQ(session->MemoryWords().Words()[0]->State, 10);
}

TEST_F(TestDlgTest, APageThatCannotJudgeTheAnswerChangesNothing) {
    CTestDlg& dlg = OpenUnitTest(TestKind::Writing);
    // Two ways for a judgement to fail are tried: first the page's function gives no value at all,
    // then it gives a text that is neither true nor false. Neither may count as a wrong answer or
    // move the test.
    Page().DefineFunction("test", [](const Args&) -> std::optional<std::string> { return std::nullopt; });
    Answer("whatever");
    Page().DefineFunction("test", "maybe");
    Enter();
    EXPECT_EQ(dlg.Position(), 1);
    EXPECT_EQ(dlg.GetAnswerState(), CTestDlg::kAnswering);
    EXPECT_EQ(dlg.Tally().WrongCount(), 0);
}

// What the pupil does while the page judges an answer reaches the window in
// the nested loop of the script call.
struct WhileJudging {
    const char* name;
    const char* event;  // "Enter" or an element id
    // Also the expected asked count, since both start at 1 and grow together when a word is shown.
    int positionAfter;
    // True if the event itself ends the window, so that the answer comes back to a test that is
    // already over.
    bool ended;
};
void PrintTo(const WhileJudging& c, std::ostream* out) {
    *out << c.name;
}

class TestDlgWhileJudging : public TestDlgTest, public ::testing::WithParamInterface<WhileJudging> {};

TEST_P(TestDlgWhileJudging, TakesOneAnswerAtATime) {
    CTestDlg& dlg = OpenUnitTest(TestKind::Writing);
    // The replacement judge raises the second event while the first answer is still being judged,
    // then accepts that answer. If the dialog took the nested event as well, it would move two
    // words, to position 3, or enter the judge again.
    Page().DefineFunction("test", [this](const Args&) -> std::optional<std::string> {
        if (std::string(GetParam().event) == "Enter") {
            Enter();
        } else {
            Click(GetParam().event);
        }
        return "true";
    });
    Answer("apple");
    // For the three events that do not close, the accepted answer alone moves the test to 2. With
    // CLOSE the window has ended before "true" comes back, and the late verdict must leave it at
    // 1.
    EXPECT_EQ(dlg.Position(), GetParam().positionAfter);
    EXPECT_EQ(dlg.EndResult().has_value(), GetParam().ended);
    EXPECT_EQ(dlg.Tally().AskedCount(), GetParam().positionAfter);
}

INSTANTIATE_TEST_SUITE_P(Events, TestDlgWhileJudging,
                         ::testing::Values(WhileJudging{"SecondEnter", "Enter", 2, false},
                                           WhileJudging{"Next", "NEXT", 2, false},
                                           WhileJudging{"Commit", "COMMIT", 2, false},
                                           WhileJudging{"Close", "CLOSE", 1, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Pronunciations ----

TEST_F(TestDlgTest, ADictationPlaysEachWordOnceASecondAfterItShowsAndPlayPlaysItAgain) {
    OpenUnitTest(TestKind::Dictation);
    // Stops one millisecond short of the delay; the next step of 1 reaches exactly 1000. Moving
    // the clock does nothing by itself, the timers run in RunPending.
    clock->AdvanceMs(999);
    loop->RunPending();
    EXPECT_EQ(sound->PlayCount(), 0u);
    clock->AdvanceMs(1);
    loop->RunPending();
    EXPECT_EQ(sound->PlayCount(), 1u);
    // Five more seconds without a second play show that the timer fires once for a word and does
    // not repeat.
    clock->AdvanceMs(5000);
    loop->RunPending();
    EXPECT_EQ(sound->PlayCount(), 1u) << "once";

    // The button plays at once, with no clock step or loop run in between.
    Click("PLAY");
    EXPECT_EQ(sound->PlayCount(), 2u);
    Answer("apple");
    loop->RunPending();
    EXPECT_EQ(sound->PlayCount(), 2u) << "the next word waits its second";
    clock->AdvanceMs(1000);
    loop->RunPending();
    EXPECT_EQ(sound->PlayCount(), 3u);
    // Makes sure that a real sound with some length was played, not an empty one.
    EXPECT_GT(sound->Played().back().Seconds(), 0.1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(TestDlgTest, AWrittenTestPlaysOnlyOnPlay) {
    OpenUnitTest(TestKind::Writing);
    // Three times the delay of a dictation, so an automatic play would have happened by now.
    clock->AdvanceMs(3000);
    loop->RunPending();
    EXPECT_EQ(sound->PlayCount(), 0u);
    Click("PLAY");
    EXPECT_EQ(sound->PlayCount(), 1u);
}

TEST_F(TestDlgTest, ASoundThatCannotPlayIsReportedAndTheTestGoesOn) {
    CTestDlg& dlg = OpenUnitTest(TestKind::Dictation);
    sound->FailNextPlay("no sound server");
    clock->AdvanceMs(1000);
    loop->RunPending();
    // The failure is set again because it covers a single play, and the timer's play has used up
    // the first.
    sound->FailNextPlay("no sound server");
    Click("PLAY");
    // The same failure is reported under two names and texts, depending on whether the timer or
    // the button started the play. Both must be there, in this order.
    EXPECT_EQ(reports,
              (Args{"void CTestDlg::ButtonPlay | 听写播放出错: cannot play the sound: no sound server",
                    "HRESULT CTestDlg::OnButtonPlay | 测验播放按钮出错: cannot play the sound: no sound server"}));
    Answer("apple");
    EXPECT_EQ(dlg.Position(), 2);
}

// ---- The end of a unit test ----

TEST_F(TestDlgTest, TheEndStoresTheWordsTellsTheTextbookPageThenLogsAndMarksInThatOrder) {
    // Takes a snapshot of the stores at the moment each message arrives. This makes the order of
    // storing and telling visible, which a look at the databases after the end could not show.
    std::vector<std::string> seen;
    bookPage.onMessage = [&](const Message& m) {
        seen.push_back(std::to_string(m.msg) + " words=" + std::to_string(BookWords()) +
                       " log=" + std::to_string(TestLogRows()) + " score=" + std::to_string(UnitScore()));
    };
    CTestDlg& dlg = OpenUnitTest(TestKind::Dictation);
    // Must come before the last answer, because the logged test time is the span from opening to
    // the end: 125 seconds.
    clock->AdvanceSeconds(125);
    AnswerAll({4});

    // At the first two messages the wrong word is stored but there is no log row and no score.
    // Both exist by the third, so the tips are refreshed from finished data. A step moved across a
    // message changes one of these lines.
    EXPECT_EQ(seen, (Args{std::to_string(WM_UPDATE_UNIT_INFO) + " words=1 log=0 score=0",
                          std::to_string(WM_SELECT_UNIT_TAB) + " words=1 log=0 score=0",
                          std::to_string(WM_REFRESH_BOOK_TIPS) + " words=1 log=1 score=90"}));
    EXPECT_EQ(dlg.Mark(), 90) << "9 of 10 passes";
    EXPECT_EQ(Int("log.db", "select Score from TestLog"), 90);
    EXPECT_EQ(Int("log.db", "select UserId from TestLog"), 1001);
    EXPECT_EQ(Int("log.db", "select TestTimeLen from TestLog"), 125);
    EXPECT_EQ(Int("log.db", "select count(*) from TestLog where UnitCode=? and BookCode=?", {kUnit, kBook}), 1);
    // The word answered wrong was the one at position 4, and that is the code the book must hold.
    EXPECT_EQ(Int("UnfamiliarWordsInfo.db", "select count(*) from UnfamiliarWords where Code=?", {"fruit_w04"}), 1);
    EXPECT_EQ(session->MemoryWords().GetCount(), 0) << "stored, then emptied";
    const std::vector<unsigned> toMain = MainCodes();
    EXPECT_EQ(std::count(toMain.begin(), toMain.end(), WM_ENABLE_MAIN_CONTROLS), 0)
        << "the main window's parts stay disabled while the result shows";
    EXPECT_TRUE(reports.empty());
}

struct MarkRun {
    const char* name;
    std::vector<int> wrongAt;  // positions answered wrong
    // The percent of right words out of ten, so each wrong position costs 10.
    int mark;
};
void PrintTo(const MarkRun& c, std::ostream* out) {
    *out << c.name;
}

class TestDlgMarks : public TestDlgTest, public ::testing::WithParamInterface<MarkRun> {};

TEST_P(TestDlgMarks, TheUnitsMarkIsTheWholePercentOfWordsRight) {
    OpenUnitTest(TestKind::Writing);
    AnswerAll(GetParam().wrongAt);
    EXPECT_EQ(UnitScore(), GetParam().mark);
    EXPECT_EQ(Int("log.db", "select Score from TestLog"), GetParam().mark);
    // Ties the stored score to the pass rule: 90 is the lowest mark here that passes, which makes
    // the run with one wrong word the boundary, and 80 fails.
    CUserUnit unit;
    unit.nScore = UnitScore();
    EXPECT_EQ(IsUnitPassed(unit), GetParam().mark >= 90);
}

INSTANTIATE_TEST_SUITE_P(Runs, TestDlgMarks,
                         ::testing::Values(MarkRun{"AllRight", {}, 100}, MarkRun{"OneWrong", {3}, 90},
                                           MarkRun{"TwoWrong", {3, 7}, 80},
                                           MarkRun{"AllWrong", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0}),
                         [](const auto& p) { return p.param.name; });

TEST_F(TestDlgTest, AWordCommittedWrongSeveralTimesCountsOnce) {
    CTestDlg& dlg = OpenUnitTest(TestKind::Writing);
    Answer("apel");
    Answer("appel");
    Answer("aple");
    // The three attempts all belong to the first word, and this Enter leaves it. The other nine
    // are then answered right, which gives 9 of 10 and a mark of 90.
    Enter();
    AnswerAll({});
    EXPECT_EQ(dlg.Tally().WrongCount(), 1);
    EXPECT_EQ(dlg.Mark(), 90);
}

// A word passed over without an answer is asked but not wrong, so ten of them give 0 wrong of 10
// and a mark of 100.
TEST_F(TestDlgTest, ATestPassedOverWordByWordHasFullMarksAndNoWrongWords) {
    CTestDlg& dlg = OpenUnitTest(TestKind::Writing);
    while (dlg.GetPhase() == CTestDlg::kTesting) Click("NEXT");
    EXPECT_EQ(dlg.Mark(), 100);
    // The result page gets its calls when it has loaded. Without this the check for no listed
    // words would pass without testing anything.
    Page().FinishLoad();
    EXPECT_TRUE(Page().CallsOf("show_result").empty());
    EXPECT_EQ(Page().CallsOf("setWordsNum").back(), Args{"10"});
}

TEST_F(TestDlgTest, AWordStoredAtTheEndIsStoredOnceAndADeletedOneStaysDeleted) {
    OpenUnitTest(TestKind::Writing);
    AnswerAll({2});
    // The wrong word is already in the book at this point, before the result page has loaded, so
    // it can be deleted between the end of the test and the closing of the window.
    session->Unfamiliar().DelWord("fruit_w02");
    Page().FinishLoad();
    Click("CLOSE");  // stores the instant words again: none are left

    // The deleted word has Flag 2. Closing must not store it again, which would bring it back or
    // count it as studied.
    EXPECT_EQ(Int("UnfamiliarWordsInfo.db", "select Flag from UnfamiliarWords where Code=?", {"fruit_w02"}), 2);
    EXPECT_EQ(
        Int("UnfamiliarWordsInfo.db", "select Local_Study_Count from UnfamiliarWords where Code=?", {"fruit_w02"}), 0);
}

TEST_F(TestDlgTest, TheTextbookIsReadOnceForTheWholeTest) {
    // Uses the test's own clock, so that the tasks carry the day on which the dialog looks for
    // them.
    const std::string today = plandays::LocalDayText(clock->Now());
    {
        // The inner scope destroys this connection before the dialog opens.
        CDBAccess db;
        db.OpenUserBookDb((UserDir() / "userbook.db").string());
        // Makes all the unit's words open tasks of today, so that the 10 counted at the end can
        // only have been ticked by the test.
        db.ExecDML("update WordInfo set study_date=?, task_status=0 where unitcode=?", {today, kUnit});
    }
    OpenUnitTest(TestKind::Writing);
    std::filesystem::remove(BokPath());  // a second read would find no textbook
    // One word is answered wrong on purpose: its task is ticked like the others, since being shown
    // is what counts.
    AnswerAll({5});
    EXPECT_EQ(Int("userbook.db", "select count(*) from WordInfo where unitcode=? and task_status=1", {kUnit}), 10)
        << "every word shown marks today's plan task of its textbook done";
}

// ---- The result page ----

TEST_F(TestDlgTest, TheResultPageListsEachWrongWordOnceWithWhatWasTypedAndTheCounts) {
    CTestDlg& dlg = OpenUnitTest(TestKind::Writing);
    // Ends by the dialog's phase and not by a word count. The local position only picks the two
    // words to get wrong, the seventh and the ninth.
    for (int position = 1; dlg.GetPhase() == CTestDlg::kTesting; ++position) {
        if (position == 7) {
            // Two different mistakes on one word, to show that the result page lists it once and
            // with the later text, "peech".
            Answer("pech");
            Answer("peech");
            Enter();
        } else if (position == 9) {
            // This word is left by NEXT instead of Enter. It must be listed all the same, because
            // the answer had been judged before the button was clicked.
            Answer("chery");
            Click("NEXT");
        } else {
            Answer(Spell());
        }
    }
    // The clock moves after the last answer but before the page loads, so the time shown is taken
    // at loading: 125 seconds become 2 minutes and 5 seconds.
    clock->AdvanceSeconds(125);
    Page().FinishLoad();

    EXPECT_EQ(Page().CallsOf("show_result"), (std::vector<Args>{{"peach", "peach", "n. 桃子adj. 桃色的", "peech"},
                                                                {"cherry", "cherry", "n. 樱桃", "chery"}}));
    EXPECT_EQ(Page().CallsOf("setWordsNum").back(), Args{"10"});
    EXPECT_EQ(Page().CallsOf("setWrongNum"), std::vector<Args>{{"2"}});
    EXPECT_EQ(Page().CallsOf("setTimeMin"), std::vector<Args>{{"2"}});
    EXPECT_EQ(Page().CallsOf("setTimeSec"), std::vector<Args>{{"5"}});
    EXPECT_EQ(Page().CallsOf("setTestMark"), std::vector<Args>{{"80"}});
    // The page is given the mark itself, 80, and not a yes or no.
    EXPECT_EQ(Page().CallsOf("isPass"), std::vector<Args>{{"80"}});
    EXPECT_TRUE(Page().CallsOf("hideSecondBtn").empty()) << "a unit test with wrong words offers the second study";
    EXPECT_TRUE(Page().CallsOf("showFullMarks").empty());
}

TEST_F(TestDlgTest, FullMarksHideTheSecondStudyAndShowTheFullMarks) {
    OpenUnitTest(TestKind::Dictation);
    AnswerAll({});
    Page().FinishLoad();
    EXPECT_EQ(Page().CallsOf("setTestMark"), std::vector<Args>{{"100"}});
    // These two calls are the counterpart of the test before, where wrong words exist and neither
    // is made.
    EXPECT_EQ(Page().CallsOf("hideSecondBtn").size(), 1u);
    EXPECT_EQ(Page().CallsOf("showFullMarks").size(), 1u);
}

// ---- Ways out ----

struct WayOut {
    const char* id;
    std::vector<unsigned> mainMessages;  // after the end of the test
    std::vector<unsigned> bookMessages;  // after the end of the test
};
void PrintTo(const WayOut& c, std::ostream* out) {
    *out << c.id;
}

class TestDlgWaysOut : public TestDlgTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(TestDlgWaysOut, EachResultButtonEndsTheWindowAndTellsWhoNeedsToKnow) {
    testsupport::TempDir browserDir("lexmora-browser");
    const std::string opened = (browserDir.Path() / "opened").string();
    const std::string browser = (browserDir.Path() / "browser").string();
    // A small script takes the browser's place and writes its first argument to a file, so the
    // opened address can be read back without starting a real browser.
    std::ofstream(browser) << "#!/bin/sh\necho \"$1\" > " << opened << "\n";
    // The script has to be executable, or it could not be started as a program.
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    testsupport::ScopedEnv env("BROWSER", browser);
    ScopedSetting site(Setting::MakerSiteUrl, "http://127.0.0.1:9/site");

    CTestDlg& dlg = OpenUnitTest(TestKind::Writing);
    AnswerAll({1});
    Page().FinishLoad();
    // Both counts are taken after the end of the test and the loading of the result page, so that
    // just the messages caused by the click are compared.
    const std::size_t mainBefore = MainCodes().size();
    const std::size_t bookBefore = bookPage.messages.size();
    bool hiddenWhenSecondStudyStarted = false;
    bookPage.onMessage = [&](const Message& m) {
        // Looks at the dialog while the message is being delivered: by then it must be hidden and
        // have its end result, so that the second study does not start under a window still open.
        if (m.msg == WM_START_SECOND_STUDY) hiddenWhenSecondStudyStarted = !dlg.IsWindowVisible() && dlg.EndResult();
    };

    Click(GetParam().id);

    const std::vector<unsigned> mainAll = MainCodes();
    EXPECT_EQ(std::vector<unsigned>(mainAll.begin() + static_cast<std::ptrdiff_t>(mainBefore), mainAll.end()),
              GetParam().mainMessages);
    const std::vector<unsigned> bookAll = bookPage.Codes();
    EXPECT_EQ(std::vector<unsigned>(bookAll.begin() + static_cast<std::ptrdiff_t>(bookBefore), bookAll.end()),
              GetParam().bookMessages);
    EXPECT_EQ(dlg.EndResult(), platform::IDOK);
    EXPECT_FALSE(dlg.IsWindowVisible());
    if (std::string(GetParam().id) == "SECONDSTUDY") {
        EXPECT_TRUE(hiddenWhenSecondStudyStarted);
    }
    if (std::string(GetParam().id) == "TULVEXWANG") {
        // The browser runs as a process of its own and may write its file after the click has
        // returned, so the file is waited for before it is read.
        EXPECT_TRUE(testdlg_test::WaitForFile(opened));
        // The line break at the end comes from the script's echo, not from the address.
        EXPECT_EQ(testsupport::ReadFile(opened), "http://127.0.0.1:9/site\n");
    }
    EXPECT_EQ(TestLogRows(), 1) << "the test had ended: nothing more is logged";
}

// The second study is the one button that leaves the main window's parts disabled. For the word
// page the order matters too: the book page is shown before the parts are enabled.
INSTANTIATE_TEST_SUITE_P(
    Buttons, TestDlgWaysOut,
    ::testing::Values(WayOut{"GOTIT", {WM_ENABLE_MAIN_CONTROLS}, {WM_UPDATE_UNIT_INFO, WM_SELECT_UNIT_TAB}},
                      WayOut{"CLOSE", {WM_ENABLE_MAIN_CONTROLS}, {WM_UPDATE_UNIT_INFO, WM_SELECT_UNIT_TAB}},
                      WayOut{"GOTOWORDPAGE", {WM_SHOWBOOKPAGE, WM_ENABLE_MAIN_CONTROLS}, {WM_UPDATE_UNIT_INFO}},
                      WayOut{"SECONDSTUDY", {}, {WM_START_SECOND_STUDY}},
                      WayOut{"TULVEXWANG", {WM_ENABLE_MAIN_CONTROLS}, {}}),
    [](const auto& p) { return std::string(p.param.id); });

struct CloseWay {
    const char* name;
    std::function<void(TestDlgTest&)> close;
};
void PrintTo(const CloseWay& c, std::ostream* out) {
    *out << c.name;
}

class TestDlgClosedEarly : public TestDlgTest, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(TestDlgClosedEarly, KeepsTheWrongWordsButNoMarkAndNoLogRow) {
    CTestDlg& dlg = OpenUnitTest(TestKind::Dictation);
    Answer("apple");
    // The second word is answered wrong and left, so the test is closed on the third with one
    // wrong word not yet stored in the book.
    Answer("bananna");
    Enter();
    GetParam().close(*this);

    EXPECT_EQ(dlg.EndResult(), platform::IDOK);
    EXPECT_EQ(Int("UnfamiliarWordsInfo.db", "select count(*) from UnfamiliarWords where Code=?", {"fruit_w02"}), 1);
    EXPECT_EQ(session->MemoryWords().GetCount(), 0);
    EXPECT_EQ(TestLogRows(), 0);
    EXPECT_EQ(UnitScore(), 0);
    EXPECT_EQ(MainCodes().back(), WM_ENABLE_MAIN_CONTROLS);
    EXPECT_EQ(bookPage.Codes(), (std::vector<unsigned>{WM_UPDATE_UNIT_INFO, WM_SELECT_UNIT_TAB}));
    // The third word's pronunciation was still due when the window closed. The clock goes well
    // past its one second, and a timer left alive would play here.
    clock->AdvanceMs(5000);
    loop->RunPending();
    EXPECT_EQ(sound->PlayCount(), 0u) << "the pending pronunciation goes with the window";
}

INSTANTIATE_TEST_SUITE_P(Ways, TestDlgClosedEarly,
                         ::testing::Values(CloseWay{"CloseButton", [](TestDlgTest& test) { test.Click("CLOSE"); }},
                                           CloseWay{"WindowManager",
                                                    [](TestDlgTest& test) {
                                                        // SendMessage returns after the window has handled
                                                        // the message, so the results can be checked at
                                                        // once, as after a click.
                                                        platform::SendMessage(test.dialog->Handle(),
                                                                              platform::WM_CLOSE);
                                                    }}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(TestDlgTest, ClosePageEndsTheWindowWithCancelAndStoresNothing) {
    CTestDlg& dlg = OpenUnitTest(TestKind::Writing);
    // Leaves a wrong word waiting in memory. Closing by the button or the window manager would
    // store it, this way out must not.
    Answer("x");
    EXPECT_EQ(platform::SendMessage(dlg.Handle(), WM_CLOSEPAGE), 0);
    EXPECT_EQ(dlg.EndResult(), platform::IDCANCEL);
    EXPECT_EQ(BookWords(), 0);
}

TEST_F(TestDlgTest, ModallyTheOpenerIsDisabledUntilTheResultIsAcknowledged) {
    // The snapshot owns the book, and the dialog is given a raw pointer to it below.
    snapshot = session->GetCurrentBook();
    snapshot->SetCurrentUnitCode(kUnit);
    CTestDlg& dlg = NewDialog();
    dlg.TestChinese(snapshot.get());
    dlg.SetBookWnd(bookPage.Handle());
    dlg.SetPageAccess({skin.Folder(), ""});
    bool openerDisabled = false;
    RecordingWindow pupil;
    // DoModal does not return until the dialog ends, so the pupil's whole run sits in a message
    // handler that the modal loop calls.
    pupil.onMessage = [&](const Message&) {
        // The page's functions have to be there before it finishes loading, because loading makes
        // the dialog call them for the first word.
        script.Install(Page());
        Page().FinishLoad();
        // Has to be read in here, while the dialog is open. After DoModal the opener is enabled
        // again.
        openerDisabled = !bookPage.IsWindowEnabled();
        AnswerAll({});
        // The second load is that of the result page, whose button then ends the modal loop.
        Page().FinishLoad();
        Click("GOTIT");
    };
    // Posted, not sent: the message waits in the queue until DoModal runs its loop. Sent, it would
    // run the handler before the dialog had opened.
    platform::PostMessage(pupil.Handle(), platform::WM_USER);

    EXPECT_EQ(dlg.DoModal(), platform::IDOK);
    EXPECT_TRUE(openerDisabled);
    EXPECT_TRUE(bookPage.IsWindowEnabled());
    EXPECT_EQ(UnitScore(), 100);
}

// ---- Keys ----

struct KeyCase {
    const char* name;
    unsigned msg;
    // Used for key presses alone; the mouse rows pass 0.
    unsigned key;
    // True if the dialog keeps the event from the page.
    bool swallowed;
    int positionAfter;
};
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class TestDlgKeys : public TestDlgTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TestDlgKeys, RightClicksEscAndEnterNeverReachThePage) {
    CTestDlg& dlg = OpenUnitTest(TestKind::Writing);
    // Leaves a right answer in the box without committing it. Enter then moves to position 2, and
    // an event that wrongly committed it would show as a changed position.
    Type("apple");
    bool swallowed = false;
    if (GetParam().msg == platform::WM_KEYDOWN) {
        swallowed = Page().PressKey(GetParam().key);
    } else {
        swallowed = Page().PressRightButton(GetParam().msg == platform::WM_RBUTTONDBLCLK);
    }
    EXPECT_EQ(swallowed, GetParam().swallowed);
    EXPECT_EQ(dlg.Position(), GetParam().positionAfter);
    EXPECT_EQ(dlg.EndResult(), std::nullopt) << "no key ends the test";
}

// The letter is the counter-check: it must go through to the page, or the pupil could not type.
INSTANTIATE_TEST_SUITE_P(Keys, TestDlgKeys,
                         ::testing::Values(KeyCase{"RightButton", platform::WM_RBUTTONDOWN, 0, true, 1},
                                           KeyCase{"RightDoubleClick", platform::WM_RBUTTONDBLCLK, 0, true, 1},
                                           KeyCase{"Escape", platform::WM_KEYDOWN, platform::VK_ESCAPE, true, 1},
                                           KeyCase{"EnterCommits", platform::WM_KEYDOWN, platform::VK_RETURN, true, 2},
                                           KeyCase{"Letter", platform::WM_KEYDOWN, 'A', false, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

// The result page's main button is "我知道了": Enter and Esc are it, once
// the page shows the result, so an Enter pressed twice on the last word
// does not take the result away before the pupil has seen it.
class TestDlgResultKeys : public TestDlgTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(TestDlgResultKeys, TheKeyIsTheResultPagesMainButtonOnceTheResultShows) {
    CTestDlg& dlg = OpenUnitTest(TestKind::Writing);
    AnswerAll({1});
    // The key is swallowed even now, when it does nothing: it must not reach the page, and it must
    // not close the result either.
    EXPECT_TRUE(Page().PressKey(GetParam()));
    EXPECT_EQ(dlg.EndResult(), std::nullopt) << "the result page has not loaded yet";

    Page().FinishLoad();
    // Counted after the load, so that the messages from the end of the test stay out of the
    // comparison with those of the key.
    const std::size_t mainBefore = MainCodes().size();
    const std::size_t bookBefore = bookPage.messages.size();
    EXPECT_TRUE(Page().PressKey(GetParam()));
    EXPECT_EQ(dlg.EndResult(), platform::IDOK);
    const std::vector<unsigned> mainAll = MainCodes();
    EXPECT_EQ(std::vector<unsigned>(mainAll.begin() + static_cast<std::ptrdiff_t>(mainBefore), mainAll.end()),
              std::vector<unsigned>{WM_ENABLE_MAIN_CONTROLS});
    const std::vector<unsigned> bookAll = bookPage.Codes();
    EXPECT_EQ(std::vector<unsigned>(bookAll.begin() + static_cast<std::ptrdiff_t>(bookBefore), bookAll.end()),
              (std::vector<unsigned>{WM_UPDATE_UNIT_INFO, WM_SELECT_UNIT_TAB}));
    EXPECT_EQ(TestLogRows(), 1) << "the test had ended: nothing more is logged";
}

INSTANTIATE_TEST_SUITE_P(Keys, TestDlgResultKeys, ::testing::Values(platform::VK_RETURN, platform::VK_ESCAPE),
                         [](const auto& p) { return p.param == platform::VK_RETURN ? "Enter" : "Escape"; });

// ---- Words the textbook file lacks ----

// A unit word that the textbook file does not hold is skipped in its place,
// reported, and not asked; the mark is over the words asked.
struct MissingWordCase {
    const char* name;
    const char* missing;                 // the code the file lacks
    std::vector<std::string> wrong;      // spellings answered wrong
    std::vector<std::string> asked;      // the spellings the page showed, in order
    std::vector<std::string> positions;  // what setNowPos said, in order
    int mark;
};
void PrintTo(const MissingWordCase& c, std::ostream* out) {
    *out << c.name;
}

class TestDlgMissingWord : public TestDlgTest, public ::testing::WithParamInterface<MissingWordCase> {
protected:
    // Returns void because GoogleTest's ASSERT macros need that. The erase must report one removed
    // word, so a mistyped code cannot leave the file whole unnoticed.
    void DropFromTextbookFile(const std::string& code) {
        CBook book;
        ASSERT_EQ(book.read(BokPath().string()), CBook::kOk);
        ASSERT_EQ(book.m_words.erase(code), 1u);
        book.m_units.at(kUnit)->wordcount -= 1;  // the file is whole, only without that word
        ASSERT_EQ(book.write(BokPath().string()), CBook::kOk);
    }
};

TEST_P(TestDlgMissingWord, IsSkippedInItsPlaceAndTheMarkIsOverTheWordsAsked) {
    const MissingWordCase& c = GetParam();
    // Has to come before the dialog opens, since the textbook is read once, at that time.
    DropFromTextbookFile(c.missing);
    CTestDlg& dlg = OpenUnitTest(TestKind::Writing);
    std::vector<std::string> asked;
    // The second condition ends the loop if no word is current while the phase still says testing,
    // so that a broken run gets to the checks below.
    while (dlg.GetPhase() == CTestDlg::kTesting && dlg.CurrentWord()) {
        // Noted before answering, because a right answer already moves on to the next word.
        asked.push_back(Spell());
        if (std::find(c.wrong.begin(), c.wrong.end(), Spell()) != c.wrong.end()) {
            Answer("wrong");
            Enter();
        } else {
            Answer(Spell());
        }
    }
    // A missing word is reported quietly; the pupil sees no message box.
    EXPECT_TRUE(boxes->Requests().empty()) << boxes->Requests().front().text;
    EXPECT_EQ(asked, c.asked);
    std::vector<std::string> positions;
    for (const Args& args : Page().CallsOf("setNowPos")) positions.push_back(args.at(0));
    EXPECT_EQ(positions, c.positions);
    // Nine and not ten: the skipped word is not counted as asked, so it does not lower the mark.
    EXPECT_EQ(dlg.Tally().AskedCount(), static_cast<int>(c.asked.size()));
    EXPECT_EQ(dlg.GetPhase(), CTestDlg::kResult);
    EXPECT_EQ(UnitScore(), c.mark);
    EXPECT_EQ(Int("log.db", "select Score from TestLog"), c.mark);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(kUnit), std::string::npos) << reports[0];
}

// Positions keep the numbering of the full unit, so a gap shows where the word is missing: 3 is
// followed by 5. With one wrong word of nine asked, 8 * 100 / 9 is 88.9, cut to 88.
INSTANTIATE_TEST_SUITE_P(
    Places, TestDlgMissingWord,
    ::testing::Values(
        MissingWordCase{"TheFirst",
                        "fruit_w01",
                        {},
                        {"banana", "orange", "pear", "grape", "lemon", "peach", "melon", "cherry", "mango"},
                        {"2", "3", "4", "5", "6", "7", "8", "9", "10"},
                        100},
        MissingWordCase{"OneInTheMiddle",
                        "fruit_w04",
                        {"grape"},
                        {"apple", "banana", "orange", "grape", "lemon", "peach", "melon", "cherry", "mango"},
                        {"1", "2", "3", "5", "6", "7", "8", "9", "10"},
                        88},
        MissingWordCase{"TheLast",
                        "fruit_w10",
                        {},
                        {"apple", "banana", "orange", "pear", "grape", "lemon", "peach", "melon", "cherry"},
                        {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
                        100}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Empty lists and failures ----

class TestDlgEmptyUnit : public TestDlgTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(TestDlgEmptyUnit, SaysThereIsNothingToTestAndGivesTheMainWindowItsPartsBack) {
    CTestDlg& dlg = OpenUnitTest(GetParam().kind, kEmptyUnit);
    const auto requests = boxes->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The two kinds have different texts, one naming the next unit and the other the next course,
    // so each is checked by itself.
    EXPECT_EQ(requests[0].text, GetParam().kind == TestKind::Dictation
                                    ? "该单元单词数为0，请测验下个单元或学习其它内容。"
                                    : "该单元单词数为0，请测验下个课程或学习其它内容。");
    EXPECT_EQ(dlg.EndResult(), platform::IDOK);
    // The disabling at opening must be matched by an enabling even though no word was shown, or
    // the main window would stay unusable.
    EXPECT_EQ(MainCodes(), (std::vector<unsigned>{WM_DISABLE_MAIN_CONTROLS, WM_ENABLE_MAIN_CONTROLS}));
    EXPECT_TRUE(Page().CallsOf("setWordsNum").empty());
    EXPECT_EQ(TestLogRows(), 0);
    EXPECT_TRUE(bookPage.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, TestDlgEmptyUnit,
                         ::testing::Values(KindCase{TestKind::Dictation, "", "", {}},
                                           KindCase{TestKind::Writing, "", "", {}}),
                         [](const auto& p) { return p.param.kind == TestKind::Dictation ? "Dictation" : "Writing"; });

TEST_F(TestDlgTest, ANextThatCannotBeStoredIsReportedAndStaysOnTheWord) {
    CTestDlg& dlg = OpenUnitTest(TestKind::Writing);
    // The database is closed after the test has opened, so that opening succeeds and the step to
    // the next word is what fails.
    session->CloseDb();
    Click("NEXT");
    // The report names the database's failure, its code with it.
    EXPECT_EQ(reports,
              Args{"HRESULT CTestDlg::OnButtonNext | 测验下一个出错: CPPSQLITE_ERROR[1000]: Database not open"});
    // The failed step must not be half done: position, state and word are all those from before
    // the click.
    EXPECT_EQ(dlg.Position(), 1);
    EXPECT_EQ(dlg.GetAnswerState(), CTestDlg::kAnswering);
    EXPECT_EQ(Spell(), "apple");
}

TEST_F(TestDlgTest, ATestPageThatCannotBeLoadedEndsTheWindowWithAMessage) {
    // The dialog is set up by hand here, because the page's load has to fail and not finish.
    snapshot = session->GetCurrentBook();
    snapshot->SetCurrentUnitCode(kUnit);
    CTestDlg& dlg = NewDialog();
    dlg.TestSound(snapshot.get());
    dlg.SetPageAccess({skin.Folder(), ""});
    ASSERT_TRUE(dlg.Create());
    Page().FailLoad("no such file");

    ASSERT_EQ(boxes->Requests().size(), 1u);
    EXPECT_EQ(boxes->Requests()[0].text, "加载测验界面出错");
    EXPECT_EQ(dlg.EndResult(), platform::IDOK);
    EXPECT_EQ(MainCodes().back(), WM_ENABLE_MAIN_CONTROLS);
}

TEST_F(TestDlgTest, AWindowWithoutAWordSourceOnlySaysItIsEmpty) {
    CTestDlg& dlg = NewDialog();
    // Opened without any of the calls that choose a book or a list. The dialog treats this like an
    // empty unit, with one message box and a normal end, and not as an error to report.
    Open(dlg);
    EXPECT_EQ(boxes->Requests().size(), 1u);
    EXPECT_EQ(dlg.EndResult(), platform::IDOK);
    EXPECT_TRUE(reports.empty());
}

// ---- The list tests ----

class TestDlgLists : public TestDlgTest {
protected:
    // Three words failed in an earlier session, due for review a day later,
    // the second of them deleted from the book since.
    void SetUp() override {
        TestDlgTest::SetUp();
        snapshot = session->GetCurrentBook();
        snapshot->SetCurrentUnitCode(kUnit);
        for (int i : {0, 1, 2}) session->MemoryWords().AddWord(snapshot->GetNextWord(i), kUnit);
        // Ends the earlier session, so the list tests start with no instant words and the count of
        // 0 checked afterwards speaks for the list test alone.
        session->MemoryWords().FinishSession(false);
        clock->AdvanceSeconds(86400);
    }

    // The words of a list test always count as asked: the main window hears
    // nothing of them, and nothing of them is stored but the plan ticks.
    void ExpectNothingStored() {
        for (const Message& m : mainWindow.messages) EXPECT_NE(m.msg, WM_WORD_RESULT);
        EXPECT_EQ(session->MemoryWords().GetCount(), 0);
        EXPECT_EQ(TestLogRows(), 0);
        EXPECT_TRUE(bookPage.messages.empty());
        // The callers stop at the end of the test, with the result page not yet loaded. The calls
        // checked below are made by this load.
        Page().FinishLoad();
        // Hidden even though both callers answered a word wrong: a list test offers no second
        // study, unlike a unit test.
        EXPECT_EQ(Page().CallsOf("hideSecondBtn").size(), 1u);
    }
};

TEST_F(TestDlgLists, TodaysWordsAreTestedFromTheListTheOpenerGives) {
    session->GenerateTodayWords();
    // The test fills a list of its own and hands over that one, so the words must come from the
    // opener's list and not from the session.
    CTodayWords today;
    for (const WordRecordPtr& word : session->TodayWords()->Words()) today.Append(word);
    ASSERT_EQ(today.GetCount(), 3);
    CTestDlg& dlg = NewDialog();
    dlg.testSoundTodayWords(&today);
    Open(dlg);

    EXPECT_EQ(dlg.Source(), TestSource::TodayWords);
    EXPECT_EQ(Page().CallsOf("setWordsNum"), std::vector<Args>{{"3"}});
    EXPECT_EQ(Page().CallsOf("initT"), std::vector<Args>{{"3"}});
    clock->AdvanceMs(1000);
    loop->RunPending();
    EXPECT_EQ(sound->PlayCount(), 1u) << "a word of the book plays its stored sound";
    AnswerAll({2});
    // Two of three words right make 66.7 percent, cut to 66.
    EXPECT_EQ(dlg.Mark(), 66);
    ExpectNothingStored();
}

TEST_F(TestDlgLists, TheUnfamiliarWordsLeaveOutTheDeletedOnes) {
    session->Unfamiliar().DelWord("fruit_w02");
    CUnfamiliarWords list;
    list.GetUnfamiliarWordsInfo();
    // The deleted word is still in the list handed over, so it is the dialog that has to leave it
    // out when it counts 2 words.
    ASSERT_EQ(list.Words().size(), 3u);
    CTestDlg& dlg = NewDialog();
    dlg.testChineseUnfamiliarWords(&list);
    Open(dlg);

    EXPECT_EQ(Page().CallsOf("setWordsNum"), std::vector<Args>{{"2"}});
    EXPECT_EQ(Page().CallsOf("setInfo"), (std::vector<Args>{{"apple", "n. 苹果"}}));
    Answer("apple");
    // After apple comes orange: the deleted banana between them is passed over without being
    // shown.
    EXPECT_EQ(Page().CallsOf("setInfo").back(), (Args{"orange", "n. 橙子"}));
    Answer("orang");
    // A wrong answer stays on its word, so this Enter is what ends the test. One of two words
    // right gives 50.
    Enter();
    EXPECT_EQ(dlg.Mark(), 50);
    ExpectNothingStored();
}

}  // namespace
