// The word study window over a FakePage, a fake clock and the pupil's own
// databases: the first word of each mode, the next words and the instant
// words' seconds ladder, the ends of a session, and the answer buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/userbook/UserBook.h"
#include "pages/StudyDlg.h"
#include "pages/WindowMessages.h"
#include "platform/InputMessages.h"
#include "tests/pages/page_functions.h"
#include "tests/pages/pages_fixture.h"

namespace pages_test {
namespace {

using Names = std::vector<std::string>;
using Args = std::vector<std::string>;

// What a study window works on; the opener keeps it alive.
struct Sources {
    // The window is given a raw pointer to this book, so it has to stay here until the window is
    // done.
    std::unique_ptr<CUserBook> book;
    std::unique_ptr<CTodayWords> today;
    // Shared by the two list modes, the book's own words and the second study; Prepare fills it
    // with one or the other.
    CUnfamiliarWords list;
};

// Common ground of the window tests: a test stores its words, calls Prepare, then acts on the page
// inside RunModal. What the window tells the outside is read from opener_ and main_. The sources
// live in the fixture and so outlast a window declared in a test body.
class StudyDlgTest : public PagesTest {
protected:
    // Takes the word source for the mode from the session and hands it to the window, then
    // connects the two listening windows. Tests store their words before calling this, because the
    // lists are fetched here. The unit matters to first study, review and second study; the other
    // two modes ignore it.
    void Prepare(CStudyDlg& study, StudyMode mode, const std::string& unit = kUnit1) {
        switch (mode) {
        case StudyMode::FirstStudy:
        case StudyMode::Review:
            sources_.book = session_->GetCurrentBook();
            // The unit is chosen before the window gets the book, as both modes work on the book's
            // current unit.
            sources_.book->SetCurrentUnitCode(unit);
            if (mode == StudyMode::FirstStudy)
                study.Study(sources_.book.get());
            else
                study.review(sources_.book.get());
            break;
        case StudyMode::TodayWords:
            sources_.today = session_->Unfamiliar().getTodayWords();
            study.studyTodayWords(sources_.today.get());
            break;
        case StudyMode::UnfamiliarWords:
            sources_.list.SetWords(session_->Unfamiliar().GetUnfamiliarWordsInfo());
            EXPECT_EQ(study.studyUnfamiliarWords(&sources_.list), -1);
            break;
        case StudyMode::SecondStudy:
            sources_.list.SetWords(session_->Unfamiliar().GetUnitSecondWords(unit));
            study.studySecondWords(&sources_.list);
            break;
        }
        // The opener gets the refresh messages at the end of a session, the notify window the
        // result of each counted answer; a test that needs them unset has to bypass this helper.
        study.SetParentWnd(opener_.Handle());
        study.SetNotifyWnd(main_.Handle());
    }

    // The spelling on the page now: the last word given to setInfo.
    std::string Shown(const CStudyDlg& study) const {
        // setInfo takes the meaning, the spelling and the pronunciation, so index 1 is the
        // spelling. Before the first word the result is an empty text.
        const auto calls = CallsOf(study, "setInfo");
        return calls.empty() ? "" : calls.back()[1];
    }
    // Collects every position sent to the page, in order. A repeated word sends none, so the list
    // shows progress through the unit and not the number of words shown.
    std::vector<std::string> Positions(const CStudyDlg& study) const {
        std::vector<std::string> positions;
        for (const auto& args : CallsOf(study, "setNowPos")) positions.push_back(args[0]);
        return positions;
    }
    static void Click(CStudyDlg& study, const std::string& id) { PageOf(study).ClickElement(id); }
    // Completes the page load with the study page's functions in place. The window takes its first
    // word at this point, not when it opens.
    static void Load(CStudyDlg& study) { testsupport::FinishLoadWith(PageOf(study), testsupport::kStudyPageFunctions); }

    std::string Spell(const std::string& unit, int position) const {
        return "word" + std::to_string(position) + unit.substr(unit.size() - 1);
    }
    int StudyLogRows() { return QueryInt("log.db", "select count(*) from StudyLog"); }

    Sources sources_;
};

// ---- The first word of each mode ----

struct FirstWordCase {
    const char* name;
    StudyMode mode;
    std::string unit;
    Names calls;  // after the load, up to the word
    Args wordsNum;
    Args nowPos;
    Args title;  // setDlgTitle or setDlgTitle3
    // Textbook spellings are made of "word", the position and the unit's last digit: "word61" is
    // the sixth word of unit 1, and "word12" the first of unit 2.
    std::string spell;
};
// GoogleTest finds this overload through the type's namespace and prints the case's name instead
// of its raw bytes.
void PrintTo(const FirstWordCase& c, std::ostream* os) {
    *os << c.name;
}

class StudyFirstWord : public StudyDlgTest, public ::testing::WithParamInterface<FirstWordCase> {};

// One data set serves all five modes, so the different counts come from the modes' own selection
// rules and not from different data.
TEST_P(StudyFirstWord, ShowsTitlesCountersAndTheWord) {
    const FirstWordCase& c = GetParam();
    // Unit 1: 20 words, the first 5 studied. Unit 2: 3 words, all studied.
    std::vector<int> unit1(20, 0);
    std::fill(unit1.begin(), unit1.begin() + 5, 1);
    AddTextbook({{kUnit1, "Unit 1", unit1}, {kUnit2, "Unit 2", {1, 1, 1}}});
    // Due today: the first two; the third has left the book; the fourth is not due.
    AddUnfamiliarWord({WordCode(kUnit2, 1), kUnit2, 0, 0, 1, "2013-05-05 08:00:00"});
    // The last two values are the interval in days and the day it counts from: 2 days from 4 May
    // fall on 6 May, just as 1 day from 5 May does for the word above.
    AddUnfamiliarWord({WordCode(kUnit2, 2), kUnit2, 1, 0, 2, "2013-05-04 08:00:00"});
    // The fourth value, 2, marks a word that has left the book; it is overdue by its date and
    // still must not be counted.
    AddUnfamiliarWord({WordCode(kUnit2, 3), kUnit2, 1, 2, 1, "2013-05-01 08:00:00"});
    AddUnfamiliarWord({WordCode(kUnit1, 1), kUnit1, 0, 0, 7, "2013-05-06 08:00:00"});

    CStudyDlg study;
    Prepare(study, c.mode, c.unit);
    std::size_t loadedAt = 0;
    const std::int64_t result = RunModal(study, [&] {
        EXPECT_EQ(PageOf(study).Navigations().back(), CDHtmlDialog::LocalPageUrl("Study.htm"));
        // Remembers how many calls the page had before the load, so the sequence below starts with
        // the load itself.
        loadedAt = PageOf(study).ScriptCalls().size();
        Load(study);
        // Only the opening calls differ between the modes; the four added here follow in each of
        // them.
        Names expected = c.calls;
        for (const char* name : {"studyTime", "setInfo", "add_textbox_btn", "setCaretPosition"})
            expected.push_back(name);
        EXPECT_EQ(CallNames(PageOf(study), loadedAt), expected);
        EXPECT_EQ(CallsOf(study, "setWordsNum").front(), c.wordsNum);
        EXPECT_EQ(CallsOf(study, "setNowPos").front(), c.nowPos);
        // The today and book modes use a title function of their own. Asking for the wrong one
        // would give an empty list, whose front() must not be read.
        const auto titles = CallsOf(study, c.mode == StudyMode::TodayWords || c.mode == StudyMode::UnfamiliarWords
                                               ? "setDlgTitle3"
                                               : "setDlgTitle");
        EXPECT_EQ(titles.front(), c.title);
        EXPECT_EQ(Shown(study), c.spell);
        Click(study, "CLOSE");
    });
    EXPECT_EQ(result, platform::IDOK);
    // The messages to the main window are posted, so they reach main_ only once the loop has run.
    loop_->RunPending();
    // The exact list also shows that closing without an answer sends no word result.
    EXPECT_EQ(main_.Messages(), (std::vector<unsigned>{WM_DISABLE_MAIN_CONTROLS, WM_ENABLE_MAIN_CONTROLS}));
    EXPECT_EQ(study.GetWindowRect(), (platform::Rect{75, 10, 477, 365}));
}

// The numbers follow from the data above. First study counts the whole unit, 20, and starts behind
// the studied words. Today's words are the 2 due ones. The book has 3 of its 4 records left, and
// the second study 2 of unit 2's 3. The two modes fed from a word list set their titles before the
// counters, the others after them.
const FirstWordCase kFirstWordCases[] = {
    {"FirstStudyStartsAfterTheStudiedWords",
     StudyMode::FirstStudy,
     "pep3a_unit_00001",
     {"setWordsNum", "setNowPos", "setDlgTitle", "setDlgTitle2"},
     {"20"},
     {"6"},
     {"单词初记"},
     "word61"},
    {"ReviewStartsAtTheFirstWord",
     StudyMode::Review,
     "pep3a_unit_00002",
     {"setWordsNum", "setNowPos", "setDlgTitle", "setDlgTitle2"},
     {"3"},
     {"1"},
     {"单词初记"},
     "word12"},
    {"TodayWordsCountTheDueWords",
     StudyMode::TodayWords,
     "",
     {"setWordsNum", "setNowPos", "setDlgTitle3"},
     {"2"},
     {"1"},
     {"今日任务学习"},
     "spell-pep3a_unit_00002_01"},
    {"UnfamiliarWordsCountOnlyTheWordsInTheBook",
     StudyMode::UnfamiliarWords,
     "",
     {"setDlgTitle3", "setWordsNum", "setNowPos"},
     {"3"},
     {"1"},
     {"生词学习"},
     "spell-pep3a_unit_00002_01"},
    {"SecondStudyCountsOnlyTheWordsInTheBook",
     StudyMode::SecondStudy,
     "pep3a_unit_00002",
     {"setDlgTitle", "setDlgTitle2", "setWordsNum", "setNowPos"},
     {"2"},
     {"1"},
     {"生词熟记"},
     "spell-pep3a_unit_00002_01"},
};

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Modes, StudyFirstWord, ::testing::ValuesIn(kFirstWordCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(StudyDlgTest, TheWordGoesToThePageWithoutMarkupOfTheMeaning) {
    AddTextbook({{kUnit1, "Unit 1", {0, 0}}});
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    RunModal(study, [&] {
        Load(study);
        // The meaning arrives as one line, while the entity in the pronunciation stays for the
        // page to draw.
        EXPECT_EQ(CallsOf(study, "setInfo").front(), (Args{"意思1第二义", "word11", "[w&#602;d1]"}));
        EXPECT_EQ(CallsOf(study, "add_textbox_btn").front(), (Args{"word11"}));
        EXPECT_EQ(CallsOf(study, "setDlgTitle2").front(), (Args{kBookName, "1"}));
        Click(study, "CLOSE");
    });
}

TEST_F(StudyDlgTest, SecondStudyTitleAndMarks) {
    AddTextbook({{kUnit2, "Unit 2", {1, 1}}});
    AddUnfamiliarWord({WordCode(kUnit2, 1), kUnit2, 0});
    AddUnfamiliarWord({WordCode(kUnit2, 2), kUnit2, 0});
    CStudyDlg study;
    Prepare(study, StudyMode::SecondStudy, kUnit2);
    RunModal(study, [&] {
        Load(study);
        EXPECT_EQ(CallsOf(study, "setDlgTitle2").front(), (Args{kBookName, "2"}));
        // Every word shown is second-studied and counted, whichever button.
        Click(study, "UNREMEMBER");
        // The second answer is the last one: it ends the session, so no CLOSE click is needed.
        Click(study, "REMEMBER");
    });
    loop_->RunPending();
    for (int position : {1, 2}) {
        const std::string code = WordCode(kUnit2, position);
        // nSign 1 is the mark of a word whose second study is done; it is expected for the word
        // answered with UNREMEMBER as well.
        EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db", "select nSign from UnfamiliarWords where Code=?", {code}), 1);
        EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db", "select Study_Count from UnfamiliarWords where Code=?", {code}),
                  1);
    }
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"生词熟记完成，请进行单元过关！"}));
    EXPECT_EQ(opener_.Count(WM_UPDATE_UNIT_INFO), 1);
    // Unlike a finished first study, the list modes do not send the last position again at the
    // end.
    EXPECT_EQ(Positions(study), (std::vector<std::string>{"1", "2"}));
}

TEST_F(StudyDlgTest, TheFirstWordIsTakenOncePerWindow) {
    AddTextbook({{kUnit1, "Unit 1", {0, 0, 0}}});
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    RunModal(study, [&] {
        Load(study);
        Load(study);  // the document completes again
        // A second load must not take another word; otherwise the unit would move on without an
        // answer, and the next click would not lead to word 2.
        EXPECT_EQ(CallsOf(study, "setInfo").size(), 1u);
        Click(study, "REMEMBER");
        EXPECT_EQ(Shown(study), "word21");
        Click(study, "CLOSE");
    });
    // One answer was given and word 2 is on the page: the stored count is the position reached, 2,
    // not the number of answers.
    EXPECT_EQ(QueryInt("userbook.db", "select nHasStduyedCount from UnitInfo where code=?", {kUnit1}), 2);
}

TEST_F(StudyDlgTest, AClickWhileAWordIsBeingShownIsDropped) {
    AddTextbook({{kUnit1, "Unit 1", {0, 0, 0}}});
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    RunModal(study, [&] {
        // A step may wait in a nested loop (the main window's handling, the
        // page's verdict), in which the pupil's next click may already arrive.
        int clicks = 0;
        // The page function itself clicks while the window is inside its call, which imitates a
        // click arriving in a nested loop. The counter limits this to the first two words shown.
        PageOf(study).DefineFunction("setInfo", [&](const Args&) -> std::optional<std::string> {
            if (clicks++ < 2) {
                EXPECT_TRUE(study.IsBusy());
                PageOf(study).ClickElement("REMEMBER");
            }
            return "";
        });
        Load(study);
        // Had the inner click been taken, the window would already have moved on to word 2.
        EXPECT_EQ(Shown(study), "word11");
        PageOf(study).ClickElement("REMEMBER");
        EXPECT_EQ(Shown(study), "word21");
        EXPECT_FALSE(study.IsBusy());
        Click(study, "CLOSE");
    });
    // Three REMEMBER clicks took place, two of them during a showing; one result and one counted
    // word remain.
    EXPECT_EQ(main_.Count(WM_WORD_RESULT), 1);
    EXPECT_EQ(QueryInt("log.db", "select WordCount from StudyLog"), 1);
}

TEST_F(StudyDlgTest, AClickBeforeTheFirstWordDoesNothing) {
    AddTextbook({{kUnit1, "Unit 1", {0, 0}}});
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    RunModal(study, [&] {
        // All four buttons are tried while there is no current word; none may report an error or
        // send a result.
        for (const char* id : {"REMEMBER", "UNREMEMBER", "COMMIT", "PLAY"}) Click(study, id);
        Load(study);
        EXPECT_EQ(Shown(study), "word11");
        Click(study, "CLOSE");
    });
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(main_.Count(WM_WORD_RESULT), 0);
}

// ---- An empty list ----

struct EmptyCase {
    const char* name;
    StudyMode mode;
    // Text of the single message box expected before the window closes itself.
    const char* message;
};
void PrintTo(const EmptyCase& c, std::ostream* os) {
    *os << c.name;
}

class StudyEmptyList : public StudyDlgTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(StudyEmptyList, SaysSoAndEndsWithCancelWritingNothing) {
    const EmptyCase& c = GetParam();
    AddTextbook({{kUnit1, "Unit 1", {}}});
    // The one record in the book is a deleted one, so the three list modes find nothing either,
    // although the database is not empty.
    AddUnfamiliarWord({"gone", kUnit1, 2, 2, 3});  // deleted: in no list
    CStudyDlg study;
    Prepare(study, c.mode);
    // Nothing but the load happens here: the window has to end by itself once it finds no first
    // word.
    const std::int64_t result = RunModal(study, [&] { Load(study); });
    loop_->RunPending();
    // Cancel sets an empty list apart from a session that was closed or finished, which ends with
    // OK.
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{c.message}));
    EXPECT_EQ(main_.Messages(), (std::vector<unsigned>{WM_DISABLE_MAIN_CONTROLS, WM_ENABLE_MAIN_CONTROLS}));
    EXPECT_TRUE(opener_.entries.empty());
    EXPECT_EQ(StudyLogRows(), 0);
    // The unit keeps state 0; having no words must not mark it as finished.
    EXPECT_EQ(QueryInt("userbook.db", "select nState from UnitInfo where code=?", {kUnit1}), 0);
}

// First study and review share a message because both work on a unit; the list modes each have
// their own.
const EmptyCase kEmptyCases[] = {
    {"FirstStudy", StudyMode::FirstStudy, "本单元单词数为0，请学习下个单元。"},
    {"Review", StudyMode::Review, "本单元单词数为0，请学习下个单元。"},
    {"TodayWords", StudyMode::TodayWords, "没有今日任务，请学习其它内容。"},
    {"UnfamiliarWords", StudyMode::UnfamiliarWords, "没有生词，请学习其它内容。"},
    {"SecondStudy", StudyMode::SecondStudy, "没有需要熟记的生词，请学习其它内容。"},
};

INSTANTIATE_TEST_SUITE_P(Modes, StudyEmptyList, ::testing::ValuesIn(kEmptyCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- The seconds ladder of the instant words ----

struct LadderStep {
    int atSecond;  // since the first word
    // Element id of the button clicked at that second; it answers the word shown by the step
    // before.
    const char* button;
    std::string shown;  // the spelling on the page afterwards
    // Whether the word now shown is an instant word coming back, which in a first study also means
    // it is red.
    bool repeat;
    const char* position;  // the last position the page was given
};

// The waits count from the latest showing. Word 1 is forgotten at second 0 and due at 10; shown
// then, it is due again at 10 + 30 = 40, and after that at 40 + 120 = 160. The steps at 9, 39 and
// 159 show that it does not come a second early.
TEST_F(StudyDlgTest, AForgottenWordComesBackRedAfter10And30And120Seconds) {
    // Twelve words leave room: the steps reach word 8, so the end of the unit cannot interfere.
    AddTextbook({{kUnit1, "Unit 1", std::vector<int>(12, 0)}});
    const std::vector<LadderStep> steps = {
        {0, "UNREMEMBER", "word21", false, "2"},  // word 1 becomes an instant word
        {9, "REMEMBER", "word31", false, "3"},    // not due yet
        {10, "REMEMBER", "word11", true, "3"},    // due: repeated, the position stays
        {10, "REMEMBER", "word41", false, "4"},   // a repeat's answer changes nothing
        {39, "REMEMBER", "word51", false, "5"},
        {40, "REMEMBER", "word11", true, "5"},  // 30 seconds after it was shown
        {40, "UNREMEMBER", "word61", false, "6"},
        {159, "REMEMBER", "word71", false, "7"},
        {160, "REMEMBER", "word11", true, "7"},  // 120 seconds after it was shown
        {160, "REMEMBER", "word81", false, "8"},
    };
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    const std::time_t start = clock_->Now();
    RunModal(study, [&] {
        Load(study);
        for (const LadderStep& step : steps) {
            SCOPED_TRACE(std::to_string(step.atSecond) + " s " + step.button);
            // The time is set from the start and not advanced, so two steps with the same second
            // really happen at the same moment.
            clock_->Set(start + step.atSecond);
            // Marks where this step's calls begin; colour calls of earlier steps would otherwise
            // count too.
            const std::size_t before = PageOf(study).ScriptCalls().size();
            Click(study, step.button);
            EXPECT_EQ(Shown(study), step.shown);
            EXPECT_EQ(study.IsRepeat(), step.repeat);
            EXPECT_EQ(Positions(study).back(), step.position);
            const Names names = CallNames(PageOf(study), before);
            const bool red = std::count(names.begin(), names.end(), "SetChineseRed") > 0;
            const bool black = std::count(names.begin(), names.end(), "SetChineseBlack") > 0;
            EXPECT_EQ(red, step.repeat);
            // Black is expected for each ordinary word, not just after a red one, so the colour
            // never depends on what was shown before.
            EXPECT_EQ(black, !step.repeat);
        }
        Click(study, "CLOSE");
    });
    loop_->RunPending();
    // Seven unit words answered, the three repeats not counted; the
    // forgotten word was reported once, as forgotten, and is in the book.
    EXPECT_EQ(QueryInt("log.db", "select WordCount from StudyLog"), 7);
    // Type 0 is the log's value for a first study; the review test below finds 1.
    EXPECT_EQ(QueryInt("log.db", "select Type from StudyLog"), 0);
    std::vector<std::int64_t> states;
    for (const auto& result : main_.Of(WM_WORD_RESULT)) states.push_back(result.number);
    // 2 stands for forgotten and 3 for remembered. Ten clicks minus three answers to repeats leave
    // seven results, and the UNREMEMBER given to a repeat at second 40 adds no second 2.
    EXPECT_EQ(states, (std::vector<std::int64_t>{2, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db",
                       "select count(*) from UnfamiliarWords where Code=? and nSign=0 "
                       "and UnitCode=?",
                       {WordCode(kUnit1, 1), kUnit1}),
              1);
    // Closing the window empties the list of instant words, so none are carried into the next
    // session.
    EXPECT_EQ(session_->MemoryWords().GetCount(), 0);
}

// A word due again while its own spelling is still on the page (its repeat
// was answered only when the next step was due) is not shown twice in a row;
// it has moved up its ladder all the same, so it next comes 120 seconds on.
TEST_F(StudyDlgTest, ADueWordWithTheSpellingJustShownIsSkippedYetMovesUpItsLadder) {
    AddTextbook({{kUnit1, "Unit 1", std::vector<int>(8, 0)}});
    // At second 40 the click answers the repeat shown at 10, and word 1 is due at that same
    // moment, 10 + 30. Showing it would put the same spelling up twice running, so word 3 comes
    // instead. The skip counts as a showing: the next wait is 120 seconds from 40, which gives
    // 160.
    const std::vector<LadderStep> steps = {
        {0, "UNREMEMBER", "word21", false, "2"},  // word 1 becomes an instant word
        {10, "REMEMBER", "word11", true, "2"},    // due after 10 seconds: repeated
        {40, "REMEMBER", "word31", false, "3"},   // due after 30 more, but on the page: skipped
        {41, "REMEMBER", "word41", false, "4"},   // not due again: it was moved to 120 seconds
        {159, "REMEMBER", "word51", false, "5"},
        {160, "REMEMBER", "word11", true, "5"},  // 120 seconds after it was skipped
    };
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    const std::time_t start = clock_->Now();
    RunModal(study, [&] {
        Load(study);
        for (const LadderStep& step : steps) {
            SCOPED_TRACE(std::to_string(step.atSecond) + " s " + step.button);
            clock_->Set(start + step.atSecond);
            Click(study, step.button);
            EXPECT_EQ(Shown(study), step.shown);
            EXPECT_EQ(study.IsRepeat(), step.repeat);
            EXPECT_EQ(Positions(study).back(), step.position);
        }
        Click(study, "CLOSE");
    });
    loop_->RunPending();
    // Six clicks, one of them on the repeat, leave five counted words.
    EXPECT_EQ(QueryInt("log.db", "select WordCount from StudyLog"), 5);
}

// A review brings a forgotten word back on the same ladder but treats it as an ordinary word:
// IsRepeat stays false, no colour is set and its answer is reported.
TEST_F(StudyDlgTest, InReviewARepeatedWordIsNotRedAndItsAnswersCount) {
    AddTextbook({{kUnit1, "Unit 1", std::vector<int>(5, 1)}});
    CStudyDlg study;
    Prepare(study, StudyMode::Review);
    const std::time_t start = clock_->Now();
    RunModal(study, [&] {
        Load(study);
        Click(study, "UNREMEMBER");  // word 1
        clock_->Set(start + 10);
        Click(study, "REMEMBER");  // word 2; word 1 comes back
        EXPECT_EQ(Shown(study), "word11");
        EXPECT_FALSE(study.IsRepeat());
        Click(study, "REMEMBER");  // the repeated word, answered
        EXPECT_EQ(Shown(study), "word31");
        Click(study, "CLOSE");
    });
    loop_->RunPending();
    // Neither colour function is called in a review, so black must not appear either.
    EXPECT_TRUE(CallsOf(study, "SetChineseRed").empty());
    EXPECT_TRUE(CallsOf(study, "SetChineseBlack").empty());
    const auto results = main_.Of(WM_WORD_RESULT);
    // Word 1, word 2 and word 1 again: three results, where a first study would report two. The
    // third is indexed below, hence the ASSERT.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2].text, WordCode(kUnit1, 1));
    EXPECT_EQ(results[2].number, 3);
    // A review counts no words.
    EXPECT_EQ(QueryInt("log.db", "select WordCount from StudyLog"), 0);
    // A review still writes its log row, with type 1 and a word count of 0.
    EXPECT_EQ(QueryInt("log.db", "select Type from StudyLog"), 1);
}

TEST_F(StudyDlgTest, TheLastUnitWordEndsTheSessionWhileInstantWordsWait) {
    AddTextbook({{kUnit1, "Unit 1", {0, 0, 0}}});
    // Declines the question about the second study, so no nested window opens.
    boxes_->QueueAnswer(platform::IDCANCEL);
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    const std::time_t start = clock_->Now();
    const std::int64_t result = RunModal(study, [&] {
        Load(study);
        Click(study, "UNREMEMBER");
        clock_->Set(start + 1);
        Click(study, "REMEMBER");
        // Two seconds in all, far below the ten that word 1 would need to come back.
        clock_->Set(start + 2);
        Click(study, "REMEMBER");  // word 1 is not due: the unit is done
    });
    loop_->RunPending();
    // The Cancel answers the question box; the study itself is finished and still ends with OK.
    EXPECT_EQ(result, platform::IDOK);
    ASSERT_EQ(boxes_->Requests().size(), 1u);
    // The number in the question is the count of words forgotten in this session.
    EXPECT_EQ(boxes_->Requests()[0].text, "你有1个生词需要熟记，是否开始生词熟记？");
    EXPECT_EQ(boxes_->Requests()[0].caption, "提示信息");
    // The low four bits hold the button set; the mask leaves out icon and other flags.
    EXPECT_EQ(boxes_->Requests()[0].flags & 0xF, platform::MB_OKCANCEL);
    EXPECT_EQ(CallsOf(study, "stopTime").size(), 1u);
    EXPECT_EQ(CallsOf(study, "setInfo").size(), 3u);  // the waiting word was not shown
    // The forgotten word starts in the book with an interval of 1.
    EXPECT_EQ(
        QueryInt("UnfamiliarWordsInfo.db", "select State from UnfamiliarWords where Code=?", {WordCode(kUnit1, 1)}), 1);
    EXPECT_EQ(session_->MemoryWords().GetCount(), 0);
    EXPECT_EQ(opener_.Count(WM_UPDATE_UNIT_INFO), 1);
    EXPECT_EQ(main_.Messages().back(), WM_ENABLE_MAIN_CONTROLS);
}

TEST_F(StudyDlgTest, AllRememberedEndsWithTheUnitTestMessage) {
    AddTextbook({{kUnit1, "Unit 1", {0, 0}}, {kUnit2, "Unit 2", {1}}});
    CDBAccess db;
    db.OpenUserBookDb(UserFile("userbook.db"));
    // Unit 2 is set to finished by hand, so completing unit 1 leaves no open unit and the
    // textbook's own state can become 2.
    db.ExecDML("update UnitInfo set nState=2 where code=?", {kUnit2});
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    clock_->AdvanceSeconds(0);
    const std::int64_t result = RunModal(study, [&] {
        Load(study);
        Click(study, "REMEMBER");
        // Time passes between the two answers, so the log's study length has to be exactly these
        // 42 seconds.
        clock_->AdvanceSeconds(42);
        Click(study, "REMEMBER");
    });
    loop_->RunPending();
    EXPECT_EQ(result, platform::IDOK);
    // With no forgotten word there is no question about a second study; the box sends the pupil on
    // to the unit test.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"本单元所有单词已学完，你可以开始单元过关了！"}));
    EXPECT_EQ(opener_.Messages(), (std::vector<unsigned>{WM_UPDATE_UNIT_INFO}));
    EXPECT_EQ(main_.Messages().back(), WM_ENABLE_MAIN_CONTROLS);
    // The last position is sent once more when a first study ends, hence the second "2".
    EXPECT_EQ(Positions(study), (std::vector<std::string>{"1", "2", "2"}));
    // The unit, the textbook and the words are stored, and the log row.
    EXPECT_EQ(QueryInt("userbook.db", "select nState from UnitInfo where code=?", {kUnit1}), 2);
    EXPECT_EQ(QueryInt("userbook.db", "select nState from BookInfo where code=?", {kBook}), 2);
    EXPECT_EQ(WordState(WordCode(kUnit1, 1)), 1);
    EXPECT_EQ(WordState(WordCode(kUnit1, 2)), 1);
    EXPECT_EQ(QueryInt("log.db", "select WordCount from StudyLog"), 2);
    EXPECT_EQ(QueryInt("log.db", "select StudyTimeLen from StudyLog"), 42);
    EXPECT_EQ(QueryInt("log.db", "select UserId from StudyLog"), 1001);
}

TEST_F(StudyDlgTest, ThreeSecondStudyWordsLeadIntoTheNestedSecondStudy) {
    AddTextbook({{kUnit1, "Unit 1", {0, 0, 0}}});
    CStudyDlg study;
    // Declared outside the responder because the posted step fills it in; after the session it is
    // compared with null and not followed.
    CStudyDlg* nested = nullptr;
    // The responder runs while the box is being asked, before the nested window exists. It can
    // therefore just post the steps for that window and answer OK; the steps run later, in the
    // nested window's loop.
    boxes_->SetResponder([&](const platform::MessageBoxRequest& box) {
        // rfind with position 0 tests the beginning of the text. The closing box of the second
        // study starts differently, so it gets OK without posting the steps again.
        if (box.text.rfind("你有", 0) == 0) {
            // OK: the second study opens once this box is answered.
            driver_.Post([&] {
                nested = study.SecondStudyWindow();
                ASSERT_NE(nested, nullptr);
                // The first window hides while the second study is open, so the pupil sees one
                // study window at a time.
                EXPECT_FALSE(study.IsWindowVisible());
                EXPECT_EQ(nested->Mode(), StudyMode::SecondStudy);
                Load(*nested);
                EXPECT_EQ(CallsOf(*nested, "setDlgTitle").front(), (Args{"生词熟记"}));
                EXPECT_EQ(CallsOf(*nested, "setWordsNum").front(), (Args{"3"}));
                // Three answers finish the nested session, which raises its own closing box and
                // lets both modal loops end.
                for (int i = 0; i < 3; ++i) PageOf(*nested).ClickElement("REMEMBER");
            });
        }
        return platform::IDOK;
    });
    Prepare(study, StudyMode::FirstStudy);
    const std::int64_t result = RunModal(study, [&] {
        Load(study);
        // The clock stands still, so no forgotten word comes due and the three clicks meet words
        // 1, 2 and 3.
        for (int i = 0; i < 3; ++i) Click(study, "UNREMEMBER");
    });
    loop_->RunPending();
    EXPECT_EQ(result, platform::IDOK);
    // Shows that the posted steps really ran; without this check a second study that never opened
    // would be noticed only indirectly.
    EXPECT_NE(nested, nullptr);
    // The nested window exists just for its session; afterwards the first window no longer refers
    // to one.
    EXPECT_EQ(study.SecondStudyWindow(), nullptr);
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"你有3个生词需要熟记，是否开始生词熟记？", "生词熟记完成，请进行单元过关！"}));
    for (int position : {1, 2, 3}) {
        // Each word forgotten in the first study has had its second study, so nSign is 1.
        EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db", "select nSign from UnfamiliarWords where Code=?",
                           {WordCode(kUnit1, position)}),
                  1);
    }
    // The nested window tells no page; the first one tells its opener once.
    EXPECT_EQ(opener_.Messages(), (std::vector<unsigned>{WM_UPDATE_UNIT_INFO}));
    // One pair of disable and enable per window, and an enable comes last, so the main window ends
    // up usable.
    EXPECT_EQ(main_.Count(WM_DISABLE_MAIN_CONTROLS), 2);
    EXPECT_EQ(main_.Count(WM_ENABLE_MAIN_CONTROLS), 2);
    EXPECT_EQ(main_.Messages().back(), WM_ENABLE_MAIN_CONTROLS);
    EXPECT_EQ(session_->MemoryWords().GetCount(), 0);
}

TEST_F(StudyDlgTest, ThreeSecondStudyWordsAndCancelEndTheStudyThere) {
    AddTextbook({{kUnit1, "Unit 1", {0, 0, 0}}});
    boxes_->QueueAnswer(platform::IDCANCEL);
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    const std::int64_t result = RunModal(study, [&] {
        Load(study);
        for (int i = 0; i < 3; ++i) Click(study, "UNREMEMBER");
        // The box was answered inside the third click, so by now the decision is made and no
        // second window may exist.
        EXPECT_EQ(study.SecondStudyWindow(), nullptr);
    });
    loop_->RunPending();
    EXPECT_EQ(result, platform::IDOK);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"你有3个生词需要熟记，是否开始生词熟记？"}));
    // Declining loses nothing: the words are in the book with nSign 0 and wait for a later second
    // study.
    EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db", "select count(*) from UnfamiliarWords where nSign=0"), 3);
    EXPECT_EQ(opener_.Messages(), (std::vector<unsigned>{WM_UPDATE_UNIT_INFO}));
    // The results are sent, the parts' messages posted.
    EXPECT_EQ(main_.Count(WM_WORD_RESULT), 3);
    // A single pair of messages, as one window was opened; compare the two pairs of the nested
    // case.
    EXPECT_EQ(main_.Count(WM_DISABLE_MAIN_CONTROLS), 1);
    EXPECT_EQ(main_.Messages().back(), WM_ENABLE_MAIN_CONTROLS);
    EXPECT_EQ(session_->MemoryWords().GetCount(), 0);
}

// The page's two buttons, and the window manager's close (its close box,
// Alt+F4), which reaches the window as WM_CLOSE.
struct StudyWayOut {
    const char* name;
    // Performs the closing on a window that is open and has a word on its page.
    std::function<void(CStudyDlg&)> close;
};
void PrintTo(const StudyWayOut& c, std::ostream* os) {
    *os << c.name;
}

class StudyClosedEarly : public StudyDlgTest, public ::testing::WithParamInterface<StudyWayOut> {};

// The three ways out have to store the same: the answered words, the log row, the unit's state and
// the forgotten word.
TEST_P(StudyClosedEarly, StoresWhatWasStudied) {
    AddTextbook({{kUnit1, "Unit 1", std::vector<int>(6, 0)}});
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    const std::int64_t result = RunModal(study, [&] {
        Load(study);
        for (const char* button : {"REMEMBER", "UNREMEMBER", "REMEMBER", "REMEMBER"}) Click(study, button);
        GetParam().close(study);
        // The window is hidden as soon as the closing action returns, before the modal call ends.
        EXPECT_FALSE(study.IsWindowVisible());
    });
    // Difficulty counts are set in the background. Waiting for them before the loop runs makes the
    // Hard_Count read below dependable.
    session_->MemoryWords().WaitForHardCounts();
    loop_->RunPending();
    EXPECT_EQ(result, platform::IDOK);
    // Closing early asks nothing, even though one word was forgotten.
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(QueryInt("log.db", "select WordCount from StudyLog"), 4);
    for (int position = 1; position <= 6; ++position) {
        // Word 5 was on the page but not answered, so it stays 0 like word 6, which was never
        // shown.
        EXPECT_EQ(WordState(WordCode(kUnit1, position)), position <= 4 ? 1 : 0) << position;
    }
    // State 1 lies between untouched, 0, and finished, 2: four of the six words are done.
    EXPECT_EQ(QueryInt("userbook.db", "select nState from UnitInfo where code=?", {kUnit1}), 1);
    // The forgotten word is in the book, its difficulty count set (offline: 1).
    EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db", "select Hard_Count from UnfamiliarWords where Code=?",
                       {WordCode(kUnit1, 2)}),
              1);
    EXPECT_EQ(session_->MemoryWords().GetCount(), 0);
    EXPECT_EQ(opener_.Messages(), (std::vector<unsigned>{WM_UPDATE_UNIT_INFO}));
    EXPECT_EQ(main_.Messages().back(), WM_ENABLE_MAIN_CONTROLS);
}

// The first two ways go through the page's buttons, the third bypasses the page and sends the
// close message to the window's handle.
INSTANTIATE_TEST_SUITE_P(
    Ways, StudyClosedEarly,
    ::testing::Values(StudyWayOut{"End", [](CStudyDlg& study) { PageOf(study).ClickElement("END"); }},
                      StudyWayOut{"Close", [](CStudyDlg& study) { PageOf(study).ClickElement("CLOSE"); }},
                      StudyWayOut{"WindowManager",
                                  [](CStudyDlg& study) { platform::SendMessage(study.Handle(), platform::WM_CLOSE); }}),
    [](const auto& test) { return std::string(test.param.name); });

struct CloseCase {
    const char* name;
    StudyMode mode;
    // Exactly the messages the opener should get, in order; an empty list means that it hears
    // nothing.
    std::vector<unsigned> toOpener;
    int logRows;
};
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class StudyClose : public StudyDlgTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(StudyClose, TellsTheOpenerWhatItsModeChanged) {
    const CloseCase& c = GetParam();
    AddTextbook({{kUnit1, "Unit 1", {1, 1}}});
    // One overdue word gives the three list modes something to show; without it they would end
    // with Cancel as empty lists.
    AddUnfamiliarWord({WordCode(kUnit1, 1), kUnit1, 0, 0, 1, "2013-05-01 08:00:00"});
    CStudyDlg study;
    Prepare(study, c.mode);
    const std::int64_t result = RunModal(study, [&] {
        Load(study);
        Click(study, "CLOSE");
    });
    loop_->RunPending();
    EXPECT_EQ(result, platform::IDOK);
    EXPECT_EQ(opener_.Messages(), c.toOpener);
    EXPECT_EQ(StudyLogRows(), c.logRows);
    EXPECT_EQ(main_.Messages().back(), WM_ENABLE_MAIN_CONTROLS);
}

// Each mode refreshes what it may have changed: review and second study the unit's information,
// today's words their own list, and the book study nothing. Of these four, review alone writes a
// log row.
const CloseCase kCloseCases[] = {
    {"Review", StudyMode::Review, {WM_UPDATE_UNIT_INFO}, 1},
    {"TodayWords", StudyMode::TodayWords, {WM_REFRESH_TODAY_WORDS}, 0},
    {"UnfamiliarWords", StudyMode::UnfamiliarWords, {}, 0},
    {"SecondStudy", StudyMode::SecondStudy, {WM_UPDATE_UNIT_INFO}, 0},
};

INSTANTIATE_TEST_SUITE_P(Modes, StudyClose, ::testing::ValuesIn(kCloseCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(StudyDlgTest, AWindowWithoutOpenerOrNotifyWindowTellsThemNothing) {
    AddTextbook({{kUnit1, "Unit 1", {0, 0}}});
    // The book is set up by hand here because Prepare would connect both windows.
    sources_.book = session_->GetCurrentBook();
    sources_.book->SetCurrentUnitCode(kUnit1);
    CStudyDlg study;
    study.Study(sources_.book.get());
    RunModal(study, [&] {
        Load(study);
        // A forgotten word would normally send a result; with no notify window set there is
        // nowhere for it to go.
        Click(study, "UNREMEMBER");
        Click(study, "CLOSE");
    });
    loop_->RunPending();
    EXPECT_TRUE(opener_.entries.empty());
    // Disabling and enabling the main window's controls does not depend on the notify window, so
    // these two still arrive, without a word result between them.
    EXPECT_EQ(main_.Messages(), (std::vector<unsigned>{WM_DISABLE_MAIN_CONTROLS, WM_ENABLE_MAIN_CONTROLS}));
}

// ---- Positions and words the textbook file lacks ----

TEST_F(StudyDlgTest, ListPositionsStopAtTheWordCount) {
    AddTextbook({{kUnit1, "Unit 1", {1}}});
    // These codes are not in the textbook; list modes show what the book's records hold and do not
    // need the textbook for it.
    for (int i = 1; i <= 3; ++i) AddUnfamiliarWord({"w" + std::to_string(i), kUnit1, 0});
    AddUnfamiliarWord({"gone", kUnit1, 0, 2});  // left the book: neither counted nor shown
    CStudyDlg study;
    Prepare(study, StudyMode::UnfamiliarWords);
    RunModal(study, [&] {
        Load(study);
        for (int i = 0; i < 3; ++i) Click(study, "REMEMBER");
    });
    EXPECT_EQ(CallsOf(study, "setWordsNum").front(), (Args{"3"}));
    // The third answer ends the session without a position 4, and the record that left the book
    // gets no position.
    EXPECT_EQ(Positions(study), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"你可以到“巧记单词”或“问吧”中查看生词的记忆技巧！"}));
    EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db", "select Study_Count from UnfamiliarWords where Code='w3'"), 1);
    // A book study raises the study count but does not mark the word as second-studied, unlike the
    // second study mode.
    EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db", "select nSign from UnfamiliarWords where Code='w3'"), 0);
}

TEST_F(StudyDlgTest, AWordMissingFromTheTextbookFileIsSkippedInItsPlace) {
    // The last list names the positions left out of the textbook file: word 2 is listed in the
    // unit but cannot be loaded.
    AddTextbook({{kUnit1, "Unit 1", {0, 0, 0, 0}, 0, {2}}});
    boxes_->QueueAnswer(platform::IDCANCEL);  // no second study after it
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    RunModal(study, [&] {
        Load(study);
        Click(study, "REMEMBER");
        // The answer to word 1 leads straight to word 3, because the gap is passed over within the
        // same step.
        EXPECT_EQ(Shown(study), "word31");
        Click(study, "UNREMEMBER");
        EXPECT_EQ(Shown(study), "word41");
        Click(study, "REMEMBER");
    });
    loop_->RunPending();
    // Positions keep their place in the unit: 3 follows 1, the numbers do not close up, and the
    // final 4 is the repeat sent at the end.
    EXPECT_EQ(Positions(study), (std::vector<std::string>{"1", "3", "4", "4"}));
    // One gap makes one report, and it names the unit so that the faulty textbook can be found.
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].find(kUnit1), std::string::npos);
    // Each answer marked its own word; the missing one counts as passed.
    EXPECT_EQ(QueryInt("log.db", "select WordCount from StudyLog"), 3);
    for (int position = 1; position <= 4; ++position) EXPECT_EQ(WordState(WordCode(kUnit1, position)), 1);
    // The forgotten word is word 3. A window that counted shown words instead of positions would
    // have stored word 2 here.
    EXPECT_EQ(
        QueryInt("UnfamiliarWordsInfo.db", "select count(*) from UnfamiliarWords where Code=?", {WordCode(kUnit1, 3)}),
        1);
    // The gap does not keep the unit from being finished.
    EXPECT_EQ(QueryInt("userbook.db", "select nState from UnitInfo where code=?", {kUnit1}), 2);
}

TEST_F(StudyDlgTest, AMissingFirstWordIsSkippedInReviewToo) {
    // Position 1 is the missing one, so the skip has to happen while the first word is taken, not
    // just after an answer.
    AddTextbook({{kUnit1, "Unit 1", {1, 1, 1}, 0, {1}}});
    CStudyDlg study;
    Prepare(study, StudyMode::Review);
    RunModal(study, [&] {
        Load(study);
        EXPECT_EQ(Shown(study), "word21");
        Click(study, "REMEMBER");
        EXPECT_EQ(Shown(study), "word31");
        Click(study, "CLOSE");
    });
    EXPECT_EQ(Positions(study), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(StudyDlgTest, WithoutItsTextbookFileAUnitHasNoWords) {
    AddTextbook({{kUnit1, "Unit 1", {0, 0}}});
    // The unit is still registered with two words; only the file that holds them is gone.
    std::filesystem::remove(UserDir() / "books" / (std::string(kBook) + ".bok"));
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    const std::int64_t result = RunModal(study, [&] { Load(study); });
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"本单元单词数为0，请学习下个单元。"}));
    // A whole file missing is treated as an empty unit and makes no report, while a single missing
    // word does.
    EXPECT_TRUE(Reports().empty());
}

// ---- Today's words ----

TEST_F(StudyDlgTest, TodayWordsSaveTheirNewIntervalAndReportTheLastStep) {
    AddTextbook({{kUnit1, "Unit 1", {1}}});
    // Interval 90 with a date far enough back to be due; it comes first, so it is the word taken
    // by the load.
    AddUnfamiliarWord({"w90", kUnit1, 1, 0, 90, "2013-01-01 08:00:00"});
    AddUnfamiliarWord({"w1", kUnit1, 1, 0, 1, "2013-05-05 08:00:00"});
    CStudyDlg study;
    Prepare(study, StudyMode::TodayWords);
    RunModal(study, [&] {
        Load(study);
        // 90 days become 180 as the word is taken: it is known for good.
        ASSERT_EQ(main_.Count(WM_WORD_RESULT), 1);
        EXPECT_EQ(main_.Of(WM_WORD_RESULT)[0].text, "w90");
        EXPECT_EQ(main_.Of(WM_WORD_RESULT)[0].number, 3);
        // Answering UNREMEMBER does not undo the step: the interval is still 180 at the end, and
        // no second result is sent.
        Click(study, "UNREMEMBER");
        Click(study, "REMEMBER");
    });
    loop_->RunPending();
    EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db", "select State from UnfamiliarWords where Code='w90'"), 180);
    // One step up for the other word, from 1 day to 2; that is not the last step, so it sends no
    // result.
    EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db", "select State from UnfamiliarWords where Code='w1'"), 2);
    EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db", "select Study_Count from UnfamiliarWords where Code='w1'"), 1);
    EXPECT_EQ(Positions(study), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"恭喜你，今日任务学习完成！"}));
    EXPECT_EQ(opener_.Messages(), (std::vector<unsigned>{WM_REFRESH_TODAY_WORDS}));
    EXPECT_EQ(main_.Count(WM_WORD_RESULT), 1);
}

// ---- Pronunciation, the answer box, keys and timers ----

TEST_F(StudyDlgTest, PlayShowsTheWordThenHidesItEveryTwoSecondsUntilAnswered) {
    AddTextbook({{kUnit1, "Unit 1", {0, 0}}});
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    RunModal(study, [&] {
        Load(study);
        Click(study, "PLAY");
        EXPECT_EQ(CallsOf(study, "ShowWord").size(), 1u);
        // The sound starts with the click itself, without waiting for the timer.
        EXPECT_EQ(sound_->PlayCount(), 1u);
        // Each pass moves the clock by one timer period and lets the loop deliver it, so two
        // passes give two HideWord calls.
        for (int i = 0; i < 2; ++i) {
            clock_->AdvanceMs(2000);
            loop_->RunPending();
        }
        EXPECT_EQ(CallsOf(study, "HideWord").size(), 2u);
        EXPECT_GE(CallsOf(study, "commit2").size(), 2u);
        Click(study, "REMEMBER");
        clock_->AdvanceMs(2000);
        loop_->RunPending();
        // The count stays at 2 after a further period: the answer has stopped the timer, which
        // would otherwise hide the next word too.
        EXPECT_EQ(CallsOf(study, "HideWord").size(), 2u);
        Click(study, "CLOSE");
    });
    EXPECT_TRUE(Reports().empty());
}

struct CommitCase {
    const char* name;
    // What the page's own check of the typed spelling returns, as text: "false" is a wrong
    // spelling.
    const char* commitResult;
    // Whether the textbook has sounds; without them a wrong spelling plays nothing, and that is
    // not an error.
    bool withSound;
    std::size_t plays;
};
void PrintTo(const CommitCase& c, std::ostream* os) {
    *os << c.name;
}

class StudyCommit : public StudyDlgTest, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(StudyCommit, AWrongSpellingPlaysTheWord) {
    const CommitCase& c = GetParam();
    AddTextbook({{kUnit1, "Unit 1", {0, 0}}}, c.withSound);
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    RunModal(study, [&] {
        // Replaces the page's verdict with a fixed one, so the test decides the outcome without
        // typing anything.
        PageOf(study).DefineFunction("commit", std::string(c.commitResult));
        Load(study);
        Click(study, "COMMIT");
        // Enter runs the same check, after the caret leaves the box.
        EXPECT_TRUE(PageOf(study).PressKey(platform::VK_RETURN));
        // One call for two checks: the caret is taken out of the box for Enter, not for the
        // button.
        EXPECT_EQ(CallsOf(study, "removeCursor").size(), 1u);
        EXPECT_EQ(CallsOf(study, "commit").size(), 2u);
        EXPECT_EQ(Shown(study), "word11");  // checking never changes the word
        Click(study, "CLOSE");
    });
    // The check runs twice, by button and by Enter, so a wrong spelling with sound plays two
    // times.
    EXPECT_EQ(sound_->PlayCount(), c.plays);
    EXPECT_TRUE(Reports().empty());
}

const CommitCase kCommitCases[] = {
    {"Wrong", "false", true, 2},
    {"Right", "true", true, 0},
    {"WrongWithoutSound", "false", false, 0},
};

INSTANTIATE_TEST_SUITE_P(Answers, StudyCommit, ::testing::ValuesIn(kCommitCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(StudyDlgTest, EscAndTheRightButtonAreSwallowedAndEndNothing) {
    AddTextbook({{kUnit1, "Unit 1", {0}}});
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    const std::int64_t result = RunModal(study, [&] {
        Load(study);
        EXPECT_TRUE(PageOf(study).PressKey(platform::VK_ESCAPE));
        EXPECT_TRUE(PageOf(study).PressRightButton());
        EXPECT_TRUE(PageOf(study).PressRightButton(true));
        // An ordinary letter is not swallowed; it has to reach the page, or the pupil could not
        // type an answer.
        EXPECT_FALSE(PageOf(study).PressKey('A'));
        EXPECT_TRUE(study.IsWindowVisible());
    });
    // RunModal reports that nothing ended the window, which is the point here: neither key nor
    // button may act as a cancel.
    EXPECT_EQ(result, kStillOpen);
}

TEST_F(StudyDlgTest, APlayerFailureIsReportedAndTheSessionGoesOn) {
    AddTextbook({{kUnit1, "Unit 1", {0, 0}}});
    // Only the next play fails; it is set before the window runs, so the PLAY click meets it.
    sound_->FailNextPlay("no sound server");
    CStudyDlg study;
    Prepare(study, StudyMode::FirstStudy);
    RunModal(study, [&] {
        Load(study);
        Click(study, "PLAY");
        // The failed play must leave the window able to take an answer and go on to word 2.
        Click(study, "REMEMBER");
        EXPECT_EQ(Shown(study), "word21");
        Click(study, "CLOSE");
    });
    ASSERT_EQ(Reports().size(), 1u);
    // The report names the method, then the message, then the player's own reason, so the cause is
    // not lost on the way.
    EXPECT_EQ(Reports()[0],
              "HRESULT CStudyDlg::OnButtonPlay | 学习播放按钮出错: cannot play the sound: no sound server");
}

}  // namespace
}  // namespace pages_test
