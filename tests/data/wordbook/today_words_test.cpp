/*
 * Checks how CTodayWords picks the words due for review, moves them up the day ladder and stores
 * the result, working on a real SQLite book in a temporary folder under a fake clock. A test
 * writes rows with plain SQL, takes a list through Today(), hands words out with GetNextWord and
 * then saves. Handing out changes the entry in memory and the book changes later, at the save, so
 * the tests look at the entries and at the table separately. Error reports are collected in a
 * vector that the last tests compare.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/common/ErrorReport.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/wordbook/TodayWords.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "tests/data/service_fixture.h"

namespace {

namespace fs = std::filesystem;

// A day can be a fixed number of seconds because the fixture's zone, CST-8, has no daylight
// saving.
constexpr std::time_t kDay = 86400;
constexpr std::time_t kHour = 3600;

// The columns these tests vary; a test names the ones that matter to it and the rest keep their
// defaults. The review date is missing on purpose, since Insert derives it from addDate and state.
struct Row {
    std::string code;
    int state = 1;
    std::time_t addDate = 0;
    int flag = 0;
    int nSign = 0;
    std::vector<std::uint8_t> sound = {};
};

class TodayWordsTest : public ::testing::Test {
protected:
    // dbPath_ is built from folder_, so folder_ must stay declared before it. The reporter is
    // swapped before the book is opened, so that a failure to open is recorded too. ParseTime
    // depends on the time zone, which the member tz_ has already set when this body runs.
    TodayWordsTest() : folder_(lexmora_test::TestService::NewFolder()), dbPath_((folder_ / "book.db").string()) {
        previousReporter_ = SetErrorReporter(
            [this](const std::string& func, const std::string& text) { reports_.push_back(func + " | " + text); });
        db_.OpenUnfamiliarWordsDb(dbPath_);
        now_ = ParseTime("2013-06-01 12:00:00");
        clock_->Set(now_);
    }
    // The reporter's lambda holds this, so it must be taken out before reports_ is destroyed. The
    // book is closed before its folder is removed, and the error code keeps remove_all from
    // throwing inside a destructor.
    ~TodayWordsTest() override {
        SetErrorReporter(previousReporter_);
        db_.Close();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The statement names no columns, so the 19 values must follow the table's own column order.
    // NextReviewDate is addDate plus state days: state 7 added seven days before now_ falls due
    // exactly at now_.
    void Insert(const Row& row) {
        db_.ExecDML("insert into UnfamiliarWords values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                    {std::string("1234"), row.code, std::int64_t{row.state}, std::int64_t{row.flag},
                     FormatTime(row.addDate), FormatTime(row.addDate + row.state * kDay), "spell-" + row.code, "", "",
                     "meaning-" + row.code, "", "U1", row.sound, static_cast<std::int64_t>(row.sound.size()),
                     std::int64_t{0}, std::int64_t{1}, std::int64_t{row.nSign}, std::int64_t{0}, ""});
    }

    // The word book is a temporary that dies within this statement, so the list must be usable
    // without it. Each call reads the book anew at the clock's present time.
    std::unique_ptr<CTodayWords> Today() { return CUnfamiliarWords(wordbook::BookLocation(dbPath_)).getTodayWords(); }

    static std::vector<std::string> Codes(const CTodayWords& today) {
        std::vector<std::string> codes;
        for (const auto& word : today.Words()) codes.push_back(word->Code);
        return codes;
    }

    // Reads through the fixture's own connection, so it shows what was stored and not what a list
    // holds in memory. A column name cannot be bound as a parameter and is joined into the text;
    // the code is bound.
    std::string Text(const std::string& column, const std::string& code) {
        return db_.Query("select " + column + " from UnfamiliarWords where Code=?", {code}).GetStringField(0);
    }

    platform::ScopedTimeZone tz_{"CST-8"};
    std::shared_ptr<platform::FakeClock> clock_ = std::make_shared<platform::FakeClock>();
    // Built from clock_, which therefore has to be declared first.
    platform::ScopedClock scopedClock_{clock_};
    platform::ScopedMessageBoxRecorder boxes_;
    fs::path folder_;
    std::string dbPath_;
    CDBAccess db_;
    std::time_t now_ = 0;
    std::vector<std::string> reports_;
    ErrorReporter previousReporter_;
};

// ---- which words are due ----

TEST_F(TodayWordsTest, PicksExactlyTheWordsDueToTheSecond) {
    // Due at this very second, which counts as due; the next row falls due one second later and
    // does not.
    Insert({.code = "DUE7", .state = 7, .addDate = now_ - 7 * kDay});
    Insert({.code = "EARLY7", .state = 7, .addDate = now_ - 7 * kDay + 1});
    // Long overdue, but Flag 2 marks a deleted word and keeps it off the list.
    Insert({.code = "GONE", .state = 1, .addDate = now_ - 30 * kDay, .flag = 2});
    Insert({.code = "DELETED", .state = 3, .addDate = now_ - 400 * kDay, .flag = 2, .nSign = 2});
    Insert({.code = "DUE1", .state = 1, .addDate = now_ - kDay - kHour});
    Insert({.code = "DUE180", .state = 180, .addDate = now_ - 180 * kDay});
    Insert({.code = "NEW", .state = 1, .addDate = now_});

    EXPECT_EQ(Codes(*Today()), (std::vector<std::string>{"DUE7", "DUE1", "DUE180"}));

    // One second earlier DUE7 and DUE180 are not yet due, while DUE1 has been due for almost an
    // hour.
    clock_->Set(now_ - 1);
    EXPECT_EQ(Codes(*Today()), (std::vector<std::string>{"DUE1"}));
}

TEST_F(TodayWordsTest, AnEmptyBookGivesAnEmptyList) {
    const auto today = Today();
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->GetCount(), 0);
    EXPECT_EQ(today->GetNextWord(0), nullptr);
}

// ---- handing out moves up the day ladder ----

struct LadderCase {
    const char* name;
    int state;
    std::time_t age;  // how long ago the interval began
    int stateAfter;
    // True when the new interval, counted from the old AddDate, would already be over.
    bool restarted;  // AddDate becomes now
};

class LadderStep : public TodayWordsTest, public ::testing::WithParamInterface<LadderCase> {};

TEST_P(LadderStep, HandingOutStepsUpAndSavingStoresTheInterval) {
    const LadderCase& c = GetParam();
    // The zero in the middle shows that the sound is carried by length and not cut at a zero byte.
    Insert({.code = "W", .state = c.state, .addDate = now_ - c.age, .sound = {1, 0, 2}});
    auto today = Today();
    ASSERT_EQ(today->GetCount(), 1);

    const std::unique_ptr<tagWord> word = today->GetNextWord(0);

    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->code, "W");
    EXPECT_EQ(word->sound, (std::vector<std::uint8_t>{1, 0, 2}));
    // The step is made on the list's entry; the word handed out is a separate object.
    const WordRecord& entry = *today->Words()[0];
    EXPECT_EQ(entry.State, c.stateAfter);
    const std::time_t addDate = c.restarted ? now_ : now_ - c.age;
    EXPECT_EQ(entry.AddDate, addDate);

    today->Save();
    EXPECT_EQ(Text("State", "W"), std::to_string(c.stateAfter));
    EXPECT_EQ(Text("AddDate", "W"), FormatTime(addDate));
    // The stored review date follows from the new State. For State 1 reviewed after 30 hours it is
    // the old AddDate plus two days, 18 hours from now.
    EXPECT_EQ(Text("NextReviewDate", "W"), FormatTime(addDate + c.stateAfter * kDay));
    EXPECT_EQ(Text("Flag", "W"), "0") << "the flag is not stored";
}

// State takes the next step, then AddDate plus the new State is compared with now. From 7 the step
// is 15: on day 10 that end lies five days ahead and AddDate stays, on day 20 it has passed and
// AddDate becomes now. At 180 the State no longer grows, so a due word restarts there.
INSTANTIATE_TEST_SUITE_P(Steps, LadderStep,
                         ::testing::Values(LadderCase{"OneDayReviewedAfter30Hours", 1, 30 * kHour, 2, false},
                                           LadderCase{"OneDayReviewedAfter50Hours", 1, 50 * kHour, 2, true},
                                           // Due again at the very second of the review would bring it back at once.
                                           LadderCase{"OneDayReviewedWhenTwoDaysEnd", 1, 48 * kHour, 2, true},
                                           LadderCase{"OneDayReviewedASecondBefore", 1, 48 * kHour - 1, 2, false},
                                           LadderCase{"NextDayNotYetCome", 2, 3 * kDay, 4, false},
                                           LadderCase{"SevenReviewedOnDay10", 7, 10 * kDay, 15, false},
                                           LadderCase{"SevenReviewedOnDay20", 7, 20 * kDay, 15, true},
                                           LadderCase{"NinetyToTheLastStep", 90, 100 * kDay, 180, false},
                                           LadderCase{"LastStepOnItsDay", 180, 180 * kDay, 180, true},
                                           LadderCase{"LastStepLate", 180, 181 * kDay, 180, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(TodayWordsTest, HandingOutTheSameIndexTwiceTakesTwoSteps) {
    Insert({.code = "W", .state = 1, .addDate = now_ - kDay});
    auto today = Today();
    today->GetNextWord(0);
    // The list does not remember that the word was already given: State goes from 1 to 2 and then
    // to 4.
    today->GetNextWord(0);
    EXPECT_EQ(today->Words()[0]->State, 4);
    EXPECT_EQ(today->Current(), 0);
}

TEST_F(TodayWordsTest, AnIndexOutsideTheListGivesNothingAndChangesNothing) {
    Insert({.code = "A", .state = 1, .addDate = now_ - kDay});
    Insert({.code = "B", .state = 2, .addDate = now_ - 2 * kDay});
    auto today = Today();
    today->GetNextWord(1);

    EXPECT_EQ(today->GetNextWord(-1), nullptr);
    EXPECT_EQ(today->GetNextWord(today->GetCount()), nullptr);
    // Were a bad index bent to the nearest valid one, this would store B's step and the last check
    // would find 4 in the book.
    today->save(2);
    today->save(-1);

    EXPECT_EQ(today->Current(), 1);
    EXPECT_EQ(today->Words()[0]->State, 1);
    EXPECT_EQ(today->Words()[1]->State, 4);
    EXPECT_EQ(Text("State", "B"), "2") << "nothing saved yet";
}

TEST_F(TodayWordsTest, SaveBeforeAnyWordWasHandedOutStoresNothing) {
    Insert({.code = "A", .state = 1, .addDate = now_ - kDay});
    auto today = Today();
    today->Save();
    // Insert stored an AddDate one day back with State 1, so the review date was now_ from the
    // start.
    EXPECT_EQ(Text("NextReviewDate", "A"), FormatTime(now_));
}

TEST_F(TodayWordsTest, CopiesShareTheEntriesAndHandedOutWordsOutliveEveryList) {
    Insert({.code = "W", .state = 1, .addDate = now_ - kDay, .sound = std::vector<std::uint8_t>(20000, 7)});
    std::unique_ptr<tagWord> word;
    {
        // Both lists die at the end of this block, before the word is examined, so the word must
        // own its sound bytes.
        auto session = Today();
        CTodayWords window = *session;  // a window's copy of the session's list
        word = window.GetNextWord(0);
        EXPECT_EQ(session->Words()[0]->State, 2) << "the session's list sees the step";
        EXPECT_TRUE(session->Words()[0]->Sound.empty()) << "the list holds no sound bytes";
    }
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->soundlen, 20000);
    EXPECT_EQ(word->sound, std::vector<std::uint8_t>(20000, 7));
}

TEST_F(TodayWordsTest, ReviewCountsAddOneToTheWordsRows) {
    Insert({.code = "A", .state = 1, .addDate = now_ - kDay});
    Insert({.code = "B", .state = 1, .addDate = now_ - kDay});
    auto today = Today();
    today->UpdateStudyCount("A");
    today->UpdateStudyCount("A");
    // A code without a row changes nothing and raises no error.
    today->UpdateStudyCount("no such word");
    EXPECT_EQ(Text("Study_Count", "A"), "2");
    EXPECT_EQ(Text("Study_Count", "B"), "0");
}

// A word reviewed on each of its days keeps the AddDate of the day it
// entered the book; it is due exactly on days 1, 2, 4, 7, 15, 30, 90, 180
// and then every 180 days, counted from its latest review.
TEST_F(TodayWordsTest, TheDayLadderRunsThroughTheList) {
    const std::time_t added = now_;
    Insert({.code = "W", .state = 1, .addDate = added});
    // Up to day 90 the next step always ends later than the review, so AddDate stays at the first
    // day. On day 180 the State cannot grow and AddDate moves to that day, which puts the next
    // review on day 360.
    for (const int day : {1, 2, 4, 7, 15, 30, 90, 180, 360}) {
        clock_->Set(added + day * kDay - 1);
        EXPECT_EQ(Today()->GetCount(), 0) << "a second before day " << day;
        clock_->Set(added + day * kDay);
        auto today = Today();
        ASSERT_EQ(Codes(*today), std::vector<std::string>{"W"}) << "on day " << day;
        ASSERT_NE(today->GetNextWord(0), nullptr);
        today->UpdateStudyCount("W");
        today->Save();
        // Saving moved the review date past the present second, so a new list no longer has the
        // word.
        EXPECT_EQ(Today()->GetCount(), 0) << "reviewed on day " << day;
    }
    EXPECT_EQ(Text("State", "W"), "180");
    EXPECT_EQ(Text("AddDate", "W"), FormatTime(added + 360 * kDay));
    EXPECT_EQ(Text("Study_Count", "W"), "9");
    EXPECT_TRUE(reports_.empty());
    EXPECT_TRUE(boxes_->Requests().empty());
}

TEST_F(TodayWordsTest, ABookThatIsGoneIsReported) {
    Insert({.code = "W", .state = 1, .addDate = now_ - kDay, .sound = {1, 2, 3}});
    auto today = Today();
    db_.Close();
    // Without an error code this throws if the folder cannot be removed, so the test cannot go on
    // with the book still in place.
    fs::remove_all(folder_);
    const std::string kCantOpen = "SQLITE_CANTOPEN[14]: unable to open database file";

    // The list holds no sound, so handing out has to open the book. That happens before the step
    // is taken, which is why a failure returns null and leaves State at 1.
    EXPECT_EQ(today->GetNextWord(0), nullptr);
    EXPECT_EQ(today->Words()[0]->State, 1) << "a word that cannot be handed out keeps its step";
    today->UpdateStudyCount("W");
    today->save(0);

    EXPECT_EQ(reports_, (std::vector<std::string>{
                            "tagWord* CTodayWords::GetNextWord | error=14: " + kCantOpen,
                            "void CTodayWords::UpdateStudyCount | 今日任务出错: " + kCantOpen,
                            "int CTodayWords::SaveToDb | 今日任务出错: " + kCantOpen,
                        }));
}

}  // namespace
