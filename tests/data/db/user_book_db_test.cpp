/*
 * Checks the study state kept in userbook.db: loading textbooks with their units and words,
 * spreading words over plan days, moving overdue words, ticking words as done and counting them
 * per day. StudyStateDb opens a file in a temporary directory and adds rows with plain SQL;
 * fixtures built on it add a current textbook or a finished plan. "Today" comes from a fake clock,
 * so a test calls SetNow before ReplanOverdue. Failures take two forms: a query that fails raises,
 * while a failing plan write shows one message box and returns false or 0.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/common/PlanDays.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/db/StatementError.h"
#include "data/db/UserBookDb.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "tests/common/ReportLog.h"
#include "tests/data/db_fixture.h"

namespace {

using dbtest::LocalTime;

// Goes through the day functions that the code under test uses as well, so the calendar tests
// below check those on their own. The text is zero-padded, year first, so comparing two days as
// strings gives their order in time.
std::string Day(int year, int month, int day) {
    return plandays::DayText(plandays::DaysFromCivil({year, month, day}));
}

std::string May2013(int day) {
    return Day(2013, 5, day);
}

// Four columns of WordInfo, without the word's state. The comparison covers all four, so comparing
// two lists of rows finds a changed day or tick as well as a missing or moved row.
struct WordRow {
    std::string code;
    std::string unit;
    std::string day;
    int task = 0;

    bool operator==(const WordRow&) const = default;
};

// Used by GoogleTest to print rows that differ. The quotes around the day make an unplanned word
// visible, as in B1-U1-W01/B1-U1/''/0.
std::ostream& operator<<(std::ostream& out, const WordRow& row) {
    return out << row.code << "/" << row.unit << "/'" << row.day << "'/" << row.task;
}

// An open userbook.db in a fixed time zone, with a fake clock and message
// boxes recorded, and helpers that write and read its rows directly.
class StudyStateDb : public ::testing::Test {
protected:
    // The zone is a parameter because it must be set before the other members are built, and a
    // derived class can only reach that point through this constructor.
    explicit StudyStateDb(const char* zone = "CST-8") : tz(zone) { db.OpenUserBookDb(dir.File("userbook.db")); }

    // The parameters are not in column order: the table has the last study time before the plan's
    // start and end. An empty last study time is loaded as -1.
    void AddBook(const std::string& code, int current, const std::string& start = "", const std::string& end = "",
                 const std::string& lastStudy = "") {
        ASSERT_EQ(db.ExecDML("insert into BookInfo values(?,?,?,?,?,?)", {code, 2, current, lastStudy, start, end}), 1);
    }

    // The fixed values are 7 studies, state 1, score 95, a test time and an empty last study time.
    // The loader tests expect them, so a change here must be made there too.
    void AddUnit(const std::string& code, const std::string& book, const std::string& start = "",
                 const std::string& end = "") {
        ASSERT_EQ(db.ExecDML("insert into UnitInfo values(?,?,?,?,?,?,?,?,?)",
                             {code, 7, 1, 95, "2013-05-01 08:00:00", "", book, start, end}),
                  1);
    }

    // Words "<unit>-W01", "<unit>-W02", ... in table order.
    void AddWords(const std::string& unit, int count, const std::string& day = "", int task = 0) {
        for (int k = 1; k <= count; ++k) {
            // The zero keeps codes in text order up to W99, which the statistics test needs when
            // it picks words by code <= "B1-U1-W08".
            AddWord(unit + "-W" + (k < 10 ? "0" : "") + std::to_string(k), unit, day, task);
        }
    }

    // The table accepts the same code more than once, in another unit or on another day. Several
    // tests build such twins to show that a statement picks by textbook and day, not by code
    // alone.
    void AddWord(const std::string& code, const std::string& unit, const std::string& day = "", int task = 0) {
        ASSERT_EQ(db.ExecDML("insert into WordInfo values(?,?,?,?,?)", {code, 1, unit, day, task}), 1);
    }

    // The 53 words of textbook B1 (units of 20, 20 and 13 words), current.
    void AddBookOf53Words() {
        // No plan dates and no word days yet. Units are filled one after another, so table rows 1
        // to 20 are U1, 21 to 40 are U2 and 41 to 53 are U3; the expected days below count on
        // these row numbers.
        AddBook("B1", 1);
        AddUnit("B1-U1", "B1");
        AddUnit("B1-U2", "B1");
        AddUnit("B1-U3", "B1");
        AddWords("B1-U1", 20);
        AddWords("B1-U2", 20);
        AddWords("B1-U3", 13);
    }

    // The statement must select code, unit, day and task in this order, as the columns are read by
    // position. It should also sort by rowid where row numbers matter, since SQL promises no order
    // without it.
    std::vector<WordRow> Rows(const std::string& sql, const SqlParams& params = {}) {
        std::vector<WordRow> rows;
        for (SqliteQuery row = db.Query(sql, params); !row.Eof(); row.NextRow()) {
            rows.push_back({row.GetStringField(0), row.GetStringField(1), row.GetStringField(2), row.GetIntField(3)});
        }
        return rows;
    }

    std::vector<WordRow> AllWords() {
        return Rows("select code, unitcode, study_date, task_status from WordInfo order by rowid");
    }

    // Finds the words through their units, because a word code alone may belong to several
    // textbooks.
    std::vector<WordRow> BookWords(const std::string& book) {
        return Rows(
            "select code, unitcode, study_date, task_status from WordInfo where unitcode in "
            "(select code from UnitInfo where bookcode=?) order by rowid",
            {book});
    }

    // Counts over all textbooks, done or not. With an empty day it gives the number of words
    // without a plan day.
    int WordsOn(const std::string& day) {
        return db.Query("select count(*) from WordInfo where study_date=?", {day}).GetIntField(0);
    }

    // The question marks tell a missing textbook from one without a plan: GetBookPlanDates leaves
    // its outputs alone when it finds no row, and gives two empty texts for a row without dates.
    std::pair<std::string, std::string> PlanOf(const std::string& book) {
        std::pair<std::string, std::string> plan{"?", "?"};
        db.GetBookPlanDates(book, plan.first, plan.second);
        return plan;
    }

    void SetNow(std::time_t now) { clock->Set(now); }

    // Must stay the first member: the clock's starting time, 9:00 on 2013-05-06, is worked out as
    // a local time and needs the zone to be set already.
    platform::ScopedTimeZone tz;
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>(LocalTime(2013, 5, 6, 9));
    // Shares the clock object with the fixture, so a later SetNow changes the time that the code
    // under test sees.
    platform::ScopedClock scopedClock{clock};
    dbtest::TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

// The new plan of 53 words from 2013-05-06 to 2013-05-15: day i holds rows
// 5i-4 to 5i, and the last day also takes rows 51 to 53.
void ExpectPlanOf53WordsOver10Days(const std::vector<WordRow>& rows) {
    // Stops here on a wrong size, as the loop below would read past the end.
    ASSERT_EQ(rows.size(), 53u);
    for (int r = 1; r <= 53; ++r) {
        // Integer division puts five rows on a day: rows 1 to 5 give 1 and so 05-06, row 6 gives
        // 2, row 50 gives 10 and so 05-15. Row 51 would give 11, a day after the plan, hence the
        // separate branch for the remainder.
        const std::string expected = r <= 50 ? May2013(5 + (r + 4) / 5) : May2013(15);
        EXPECT_EQ(rows[r - 1].day, expected) << "row " << r;
        EXPECT_EQ(rows[r - 1].task, 0) << "row " << r;
    }
}

// ---- Civil day arithmetic ----

TEST(PlanDaysCalendar, DayNumbersRoundTripOverTwoCenturies) {
    // Starting in 1900 covers the days before 1970 too, whose numbers are negative.
    const plandays::DayNumber first = plandays::DaysFromCivil({1900, 1, 1});
    const plandays::DayNumber last = plandays::DaysFromCivil({2100, 12, 31});
    EXPECT_EQ(plandays::DaysFromCivil({1970, 1, 1}), 0);
    // From 1904 to 2096 every fourth year is a leap year, which makes 49, with 2000 among them.
    EXPECT_EQ(last - first + 1, 201 * 365 + 49);  // 1900 and 2100 are no leap years, 2000 is
    for (plandays::DayNumber day = first; day <= last; ++day) {
        const plandays::CivilDate date = plandays::CivilFromDays(day);
        // An ASSERT ends the test at the first wrong day; an EXPECT could print tens of thousands
        // of failures.
        ASSERT_EQ(plandays::DaysFromCivil(date), day);
        ASSERT_EQ(plandays::ParseDay(plandays::DayText(day)), day) << plandays::DayText(day);
    }
}

TEST(PlanDaysCalendar, ParseDayTakesOnlyRealDates) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Missing zeros are accepted, but nothing may follow the day, not even a blank or a time. The
    // day must exist in its month: 02-29 passes in 2024 and fails in 2013.
    const Case cases[] = {
        {"2013-05-06", true},
        {"2024-02-29", true},
        {"2013-5-6", true},
        {"2013-02-29", false},
        {"2013-04-31", false},
        {"2013-13-01", false},
        {"2013-00-10", false},
        {"", false},
        {"2013-05", false},
        {"2013-05-06 ", false},
        {"2013-05-06 10:00:00", false},
        {"20130506", false},
        {"-2013-05-06", false},
        {"2013/05/06", false},
    };
    for (const Case& c : cases) EXPECT_EQ(plandays::ParseDay(c.text).has_value(), c.valid) << c.text;
}

// ---- Loaders ----

TEST_F(StudyStateDb, GetUserBooksReadsEveryRowInTableOrder) {
    // B2 goes in before B1, so table order and code order differ and the test can tell which one
    // the loader follows.
    AddBook("B2", 0, "", "", "");
    AddBook("B1", 1, "2013-05-06", "2013-05-15", "2013-05-06 08:30:00");
    // The loader appends, so the first row read is found at index 1.
    std::vector<tagUserBookInfo> books(1);  // entries already there stay
    db.GetUserBooks(books);
    ASSERT_EQ(books.size(), 3u);
    EXPECT_EQ(books[1].code, "B2");
    EXPECT_EQ(books[1].last_study_date, -1);
    EXPECT_EQ(books[1].startdate, "");
    EXPECT_EQ(books[2].code, "B1");
    EXPECT_EQ(books[2].nState, 2);
    EXPECT_EQ(books[2].iscurrent, 1);
    EXPECT_EQ(books[2].last_study_date, LocalTime(2013, 5, 6, 8, 30));
    EXPECT_EQ(books[2].startdate, "2013-05-06");
    EXPECT_EQ(books[2].enddate, "2013-05-15");
}

TEST_F(StudyStateDb, BadTimeTextRaisesAndAddsNothing) {
    AddBook("B1", 1);
    // B1 is read without trouble before B2 fails, and still the list stays empty: the caller gets
    // all the rows or none.
    AddBook("B2", 0, "", "", "yesterday");
    std::vector<tagUserBookInfo> books;
    EXPECT_THROW(db.GetUserBooks(books), BadTimeText);
    EXPECT_TRUE(books.empty());
}

// Two textbooks, with the current one stored second, so that taking the first row is not mistaken
// for finding the current one. B1 has 3 planned and done words and 2 unplanned ones; B2 has 4
// unplanned words.
class StudyStateCurrentBook : public StudyStateDb {
protected:
    void SetUp() override {
        AddBook("B2", 0);
        AddBook("B1", 1, "2013-05-06", "2013-05-15");
        AddUnit("B1-U1", "B1", "2013-05-06", "2013-05-08");
        AddUnit("B1-U2", "B1");
        AddUnit("B2-U1", "B2");
        AddWords("B1-U1", 3, "2013-05-06", 1);
        AddWords("B1-U2", 2);
        AddWords("B2-U1", 4);
    }
};

TEST_F(StudyStateCurrentBook, CurrentRowComesWithItsUnitsAndWordStates) {
    tagUserBookInfo book;
    UserUnitMap units;
    // With 1 as the last argument the row is found by its current mark and the code in book is not
    // needed; with 0 it is found by that code.
    ASSERT_TRUE(db.GetCurrentBook(book, units, 1));
    EXPECT_EQ(book.code, "B1");
    EXPECT_EQ(book.enddate, "2013-05-15");
    ASSERT_EQ(units.size(), 2u);
    const CUserUnit& unit = *units.at("B1-U1");
    EXPECT_EQ(unit.bookcode, "B1");
    EXPECT_EQ(unit.nhasstudycount, 7);
    EXPECT_EQ(unit.nScore, 95);
    EXPECT_EQ(unit.test_date, LocalTime(2013, 5, 1, 8));
    EXPECT_EQ(unit.last_study_date, -1);
    EXPECT_EQ(unit.startdate, "");  // this loader leaves the plan columns out
    ASSERT_EQ(unit.words.size(), 3u);
    EXPECT_EQ(unit.words[2].code, "B1-U1-W03");
    EXPECT_EQ(unit.words[2].nState, 1);
    // The row does hold a day and a tick, as the fixture stored them. This loader does not read
    // them, so its units must not be used to judge the plan; GetUserUnits reads them.
    EXPECT_EQ(unit.words[2].study_date, "");
    EXPECT_EQ(unit.words[2].task_status, 0);
}

TEST_F(StudyStateCurrentBook, ByCodeWhenCurrentIsZero) {
    tagUserBookInfo book;
    book.code = "B2";
    UserUnitMap units;
    ASSERT_TRUE(db.GetCurrentBook(book, units, 0));
    EXPECT_EQ(book.iscurrent, 0);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units.at("B2-U1")->words.size(), 4u);
}

TEST_F(StudyStateCurrentBook, NoRowChangesNothing) {
    // Two changed rows confirm that both textbooks were there and that neither is current now.
    ASSERT_EQ(db.ExecDML("update BookInfo set iscurrent=0"), 2);
    tagUserBookInfo book;
    book.code = "kept";
    book.nState = 9;
    UserUnitMap units{{"X", std::make_shared<CUserUnit>()}};
    EXPECT_FALSE(db.GetCurrentBook(book, units, 1));
    // When no row is found, the caller's textbook and map stay as they were, so a caller must look
    // at the returned value and not at the contents.
    EXPECT_EQ(book.code, "kept");
    EXPECT_EQ(book.nState, 9);
    EXPECT_EQ(units.size(), 1u);

    book.code = "none";
    EXPECT_FALSE(db.GetCurrentBook(book, units, 0));
    EXPECT_EQ(units.size(), 1u);
}

TEST_F(StudyStateCurrentBook, UnitAlreadyInTheMapKeepsItsEntry) {
    // B1-U2 has two words in the table, but the entry put in beforehand stays the same object and
    // gets none of them. Only units missing from the map are loaded.
    auto mine = std::make_shared<CUserUnit>();
    UserUnitMap units{{"B1-U2", mine}};
    db.LoadUserUnits("B1", units);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units.at("B1-U2"), mine);
    EXPECT_TRUE(mine->words.empty());
    EXPECT_EQ(units.at("B1-U1")->words.size(), 3u);
}

TEST_F(StudyStateCurrentBook, GetUserUnitsReadsEveryColumnOfEveryListedBook) {
    std::vector<tagUserBookInfo> books;
    db.GetUserBooks(books);
    UserUnitMap units;
    // Loads units for each textbook in the list, not just the current one, and includes the plan
    // days and ticks that GetCurrentBook leaves out.
    db.GetUserUnits(books, units);
    ASSERT_EQ(units.size(), 3u);
    const CUserUnit& unit = *units.at("B1-U1");
    EXPECT_EQ(unit.startdate, "2013-05-06");
    EXPECT_EQ(unit.enddate, "2013-05-08");
    ASSERT_EQ(unit.words.size(), 3u);
    EXPECT_EQ(unit.words[0].study_date, "2013-05-06");
    EXPECT_EQ(unit.words[0].task_status, 1);
    EXPECT_EQ(units.at("B2-U1")->words.size(), 4u);
}

// ---- Counts, dates and checks ----

TEST_F(StudyStateCurrentBook, CountsAndDatesStayWithinTheirTextbook) {
    // Raises B2 from 4 to 5 words and must leave B1 at its 5. A count that matched words by code
    // instead of by unit would mix the two textbooks.
    AddWord("B1-U1-W01", "B2-U1", "2013-05-06", 0);  // the same word code in the other textbook
    EXPECT_EQ(db.GetBookWordCount("B1"), 5);
    EXPECT_EQ(db.GetBookWordCount("B2"), 5);
    EXPECT_EQ(db.GetBookWordCount("none"), 0);
    EXPECT_EQ(db.GetOpenTaskCount("B1", "2013-05-06"), 0);  // B1's planned words are done
    EXPECT_EQ(db.GetOpenTaskCount("B2", "2013-05-06"), 1);
    // The count takes open words on the given day or later, so the one planned for 05-06 no longer
    // counts from 05-07 on.
    EXPECT_EQ(db.GetOpenTaskCount("B2", "2013-05-07"), 0);

    std::string code = "none";
    ASSERT_TRUE(db.GetCurrentBookCode(code));
    EXPECT_EQ(code, "B1");
    std::string start = "s", end = "e";
    EXPECT_FALSE(db.GetBookPlanDates("none", start, end));
    // Both texts still hold what the caller put in, so no row means no change.
    EXPECT_EQ(start + end, "se");
    ASSERT_TRUE(db.GetUnitPlanDates("B1-U1", start, end));
    EXPECT_EQ(start + " " + end, "2013-05-06 2013-05-08");
    EXPECT_FALSE(db.GetUnitPlanDates("none", start, end));
    EXPECT_EQ(start, "2013-05-06");

    ASSERT_EQ(db.ExecDML("update BookInfo set iscurrent=0"), 2);
    code = "kept";
    EXPECT_FALSE(db.GetCurrentBookCode(code));
    EXPECT_EQ(code, "kept");
}

TEST_F(StudyStateDb, FirstOverdueDateIgnoresUnplannedDoneAndOtherBooksWords) {
    AddBook("B1", 1, "2013-05-06", "2013-05-15");
    AddBook("B2", 0);
    AddUnit("B1-U1", "B1");
    AddUnit("B2-U1", "B2");
    // Each of these rows must be passed over for another reason: no day, already done, another
    // textbook, or planned for today itself, which is not late yet. The empty day matters because
    // as text it sorts before every date.
    AddWords("B1-U1", 2, "");  // unplanned: never overdue
    AddWord("done", "B1-U1", "2013-05-03", 1);
    AddWord("other", "B2-U1", "2013-05-02", 0);
    AddWord("today", "B1-U1", "2013-05-09", 0);
    std::string day = "none";
    EXPECT_FALSE(db.GetFirstOverdueDate("B1", "2013-05-09", day));
    EXPECT_EQ(day, "none");

    AddWord("late1", "B1-U1", "2013-05-07", 0);
    // The earlier day is added last, so the answer must be the smallest day, not the first overdue
    // row in the table.
    AddWord("late2", "B1-U1", "2013-05-05", 0);
    ASSERT_TRUE(db.GetFirstOverdueDate("B1", "2013-05-09", day));
    EXPECT_EQ(day, "2013-05-05");
}

// ---- New plans ----

TEST_F(StudyStateDb, NewPlanOf53WordsOver10Days) {
    AddBookOf53Words();
    // Returns the number of plan days. The times of day, 9:30 and 20:00, must not matter: 05-06 to
    // 05-15 counts as 10 days with both ends included. That gives 53 / 10 = 5 words a day and 5 +
    // 3 = 8 on the last.
    EXPECT_EQ(db.CreateBookPlan("B1", LocalTime(2013, 5, 6, 9, 30), LocalTime(2013, 5, 15, 20)), 10);
    EXPECT_EQ(PlanOf("B1"), std::make_pair(std::string("2013-05-06"), std::string("2013-05-15")));
    ExpectPlanOf53WordsOver10Days(BookWords("B1"));
    EXPECT_EQ(WordsOn(May2013(15)), 8);
    EXPECT_TRUE(boxes->Requests().empty());
}

// The plan editor's own sequence, statement by statement, gives the same plan.
TEST_F(StudyStateDb, BlockStatementsOneByOneGiveTheSamePlan) {
    AddBookOf53Words();
    const std::time_t start = LocalTime(2013, 5, 6);
    const int days = 10;
    // Rounded down to 5; the 3 words left over are taken by the block whose number equals the
    // number of days.
    const int perDay = db.GetBookWordCount("B1") / days;
    db.BeginTransaction();
    EXPECT_TRUE(db.SetBookPlan("B1", start, LocalTime(2013, 5, 15)));
    // Blocks count from 1 and the base is noon of the day before the start, so block 1 falls on
    // the start day itself. Noon keeps the base well away from midnight when the clocks change.
    for (int i = 1; i <= days; ++i) {
        EXPECT_TRUE(db.AssignPlanDay(i, days, plandays::NoonOfDayBefore(start), perDay, "B1"));
    }
    db.EndTransaction();
    EXPECT_EQ(PlanOf("B1"), std::make_pair(std::string("2013-05-06"), std::string("2013-05-15")));
    ExpectPlanOf53WordsOver10Days(BookWords("B1"));
}

TEST_F(StudyStateDb, NewPlanPutsEveryWordOnADay) {
    struct Case {
        int words;
        int days;
        std::vector<int> perDay;  // words on each plan day
    };
    // Words a day are words / days rounded down, but at least 1. So 60 over 9 days gives 6 a day
    // and 6 + 6 = 12 on the last, while 3 over 5 days gives one a day until the words run out.
    const Case cases[] = {
        {53, 10, {5, 5, 5, 5, 5, 5, 5, 5, 5, 8}},
        {60, 9, {6, 6, 6, 6, 6, 6, 6, 6, 12}},  // a remainder as large as a day still goes to the last day
        {5, 1, {5}},
        {3, 5, {1, 1, 1, 0, 0}},  // fewer words than days: one a day from the start
        {0, 3, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.words) + " words over " + std::to_string(c.days) + " days");
        // The cases share one database, so each begins by clearing the rows of the case before.
        db.ExecDML("delete from WordInfo");
        db.ExecDML("delete from UnitInfo");
        db.ExecDML("delete from BookInfo");
        AddBook("B1", 1);
        AddUnit("B1-U1", "B1");
        // The words start out done and on an old day, so the test also shows that a new plan
        // overwrites the days and takes the ticks away.
        AddWords("B1-U1", c.words, "2012-01-01", 1);  // a stale plan of earlier days
        // The end day is part of the plan: 10 days starting on the 6th end on the 15th, which is 5
        // + 10.
        ASSERT_EQ(db.CreateBookPlan("B1", LocalTime(2013, 5, 6), LocalTime(2013, 5, 5 + c.days)), c.days);
        for (int i = 0; i < c.days; ++i) EXPECT_EQ(WordsOn(May2013(6 + i)), c.perDay[i]) << "day " << i + 1;
        for (const WordRow& row : BookWords("B1")) EXPECT_EQ(row.task, 0) << row;
        EXPECT_EQ(WordsOn("2012-01-01"), 0);
    }
}

TEST_F(StudyStateDb, NewPlanLeavesOtherTextbooksWordsOfTheSameCodeAlone) {
    AddBookOf53Words();
    AddBook("B2", 0, "2013-04-01", "2013-04-01");
    AddUnit("B2-U1", "B2");
    // A twin of B1's first word, already done in B2. The new plan must neither move it nor clear
    // its tick.
    AddWord("B1-U1-W01", "B2-U1", "2013-04-01", 1);
    ASSERT_EQ(db.CreateBookPlan("B1", LocalTime(2013, 5, 6), LocalTime(2013, 5, 15)), 10);
    EXPECT_EQ(BookWords("B2"), (std::vector<WordRow>{{"B1-U1-W01", "B2-U1", "2013-04-01", 1}}));
    EXPECT_EQ(BookWords("B1")[0].day, May2013(6));
}

TEST_F(StudyStateDb, EndBeforeStartMakesNoPlan) {
    AddBookOf53Words();
    // The end is one minute before the start, but on the day before. The call returns 0 and writes
    // nothing, neither plan dates nor word days.
    EXPECT_EQ(db.CreateBookPlan("B1", LocalTime(2013, 5, 6), LocalTime(2013, 5, 5, 23, 59)), 0);
    EXPECT_EQ(PlanOf("B1"), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(WordsOn(""), 53);
}

// A statement that fails halfway through the plan leaves the old state whole.
TEST_F(StudyStateDb, FailingBlockRollsTheWholeNewPlanBack) {
    testsupport::ReportLog reports;
    AddBookOf53Words();
    // The trigger refuses table row 30, which belongs to block 6 of the plan. The plan dates and
    // five blocks are thus written before the failure, and the checks below show that they are all
    // undone.
    ASSERT_EQ(db.ExecDML("create trigger refuse before update on WordInfo when old.code='B1-U2-W10' "
                         "begin select raise(abort, 'refused'); end"),
              0);
    EXPECT_EQ(db.CreateBookPlan("B1", LocalTime(2013, 5, 6), LocalTime(2013, 5, 15)), 0);
    const auto requests = boxes->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // SQLite reports raise(abort) as a constraint error. The box shows the general message for
    // that code, and the trigger's own text goes to the report.
    EXPECT_EQ(requests[0].text, StatementErrorMessage(SQLITE_CONSTRAINT));
    EXPECT_TRUE(reports.Has("SQLITE_CONSTRAINT[19]: refused"));
    EXPECT_EQ(PlanOf("B1"), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(WordsOn(""), 53);
    EXPECT_EQ(db.ExecDML("drop trigger refuse"), 0);  // the connection goes on working
    // The same call succeeds once the trigger is gone, so the failed attempt left no transaction
    // open.
    EXPECT_EQ(db.CreateBookPlan("B1", LocalTime(2013, 5, 6), LocalTime(2013, 5, 15)), 10);
}

// ---- Re-plans ----

class StudyStateReplan : public StudyStateDb {
protected:
    // The plan of 53 words from 05-06 to 05-15, made on 05-06.
    void SetUp() override {
        // Words start out open, five on each day from 05-06 to 05-14 and eight on 05-15. The clock
        // still stands at 05-06, so a test has to move it before anything is overdue.
        AddBookOf53Words();
        ASSERT_EQ(db.CreateBookPlan("B1", LocalTime(2013, 5, 6), LocalTime(2013, 5, 15)), 10);
    }

    // The words of 05-08 (rows 11 to 15) are done, through the test window's statement.
    void TickDay8() {
        // BookWords returns a copy, so ticking rows inside the loop does not disturb the list
        // being walked.
        for (const WordRow& row : BookWords("B1")) {
            if (row.day == May2013(8)) {
                EXPECT_EQ(db.SetWordTaskDone(row.code, "B1", row.day), 1);
            }
        }
    }
};

// On 05-09 the words of 05-06 and 05-07 are open and those of 05-08 done:
// the 48 open words go to the 7 days from 05-09 to the plan's end, 6 a day
// and the rest on the last day, in table order; the done words stay.
TEST_F(StudyStateReplan, OverdueWordsMoveToTheDaysLeft) {
    TickDay8();
    SetNow(LocalTime(2013, 5, 9, 10));
    ASSERT_TRUE(db.ReplanOverdue());
    const std::vector<WordRow> rows = BookWords("B1");
    ASSERT_EQ(rows.size(), 53u);
    int open = 0;
    for (int r = 1; r <= 53; ++r) {
        const WordRow& row = rows[r - 1];
        if (r >= 11 && r <= 15) {
            EXPECT_EQ(row.day, May2013(8)) << "row " << r;
            EXPECT_EQ(row.task, 1) << "row " << r;
            continue;
        }
        // open counts the words met so far that are not done. Words 0 to 5 go to 05-09 and 6 to 11
        // to 05-10; from 36 on the minimum holds the offset at 6, so 05-15 takes the last 12.
        // Words already planned for 05-09 or later are dealt out again along with the overdue
        // ones.
        EXPECT_EQ(row.day, May2013(9 + std::min(open / 6, 6))) << "row " << r;
        EXPECT_EQ(row.task, 0) << "row " << r;
        ++open;
    }
    EXPECT_EQ(WordsOn(May2013(15)), 12);
    EXPECT_EQ(PlanOf("B1"), std::make_pair(std::string("2013-05-06"), std::string("2013-05-15")));
    EXPECT_TRUE(boxes->Requests().empty());

    const std::vector<WordRow> before = AllWords();
    // Running it twice must do no harm: after the first run no open word lies before today, so the
    // second returns false and writes nothing.
    EXPECT_FALSE(db.ReplanOverdue());  // nothing is overdue any more
    EXPECT_EQ(AllWords(), before);
}

TEST_F(StudyStateReplan, UnplannedWordIsNeverOverdueNorMoved) {
    AddWord("late-added", "B1-U3", "");  // a word the plan never gave a day
    // A minute before midnight the first day's words are still on time; only the change of date
    // makes them overdue.
    SetNow(LocalTime(2013, 5, 6, 23, 59));
    std::string day = "none";
    EXPECT_FALSE(db.GetFirstOverdueDate("B1", "2013-05-06", day));
    EXPECT_FALSE(db.ReplanOverdue());
    // There are 54 open words now, but the one without a day is left out even when counting from
    // the empty text. Otherwise the re-plan would have one word too many to share out.
    EXPECT_EQ(db.GetOpenTaskCount("B1", ""), 53);  // an empty day counts for no plan day

    SetNow(LocalTime(2013, 5, 7, 8));
    ASSERT_TRUE(db.ReplanOverdue());
    // The last row of the table is the word added here, and it still has no day after the re-plan.
    EXPECT_EQ(BookWords("B1").back(), (WordRow{"late-added", "B1-U3", "", 0}));
    EXPECT_EQ(WordsOn(""), 1);
}

TEST_F(StudyStateReplan, NothingChangesWithoutSomethingToMove) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::time_t now;
    };
    // Each case takes away one thing that a re-plan needs: an overdue word, a current textbook,
    // plan dates, or an open word among the overdue ones.
    const Case cases[] = {
        {"every open word is on or after today", [] {}, LocalTime(2013, 5, 6, 20)},
        {"no current textbook", [this] { db.ExecDML("update BookInfo set iscurrent=0"); }, LocalTime(2013, 5, 9)},
        {"no plan", [this] { db.ExecDML("update BookInfo set startdate='', enddate=''"); }, LocalTime(2013, 5, 9)},
        {"every overdue word is done",
         [this] { db.ExecDML("update WordInfo set task_status=1 where study_date<'2013-05-09'"); },
         LocalTime(2013, 5, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before has changed. The words' days need no reset, as no case may
        // move them.
        db.ExecDML("update BookInfo set iscurrent=1, startdate='2013-05-06', enddate='2013-05-15'");
        db.ExecDML("update WordInfo set task_status=0");
        c.setUp();
        SetNow(c.now);
        const std::vector<WordRow> before = AllWords();
        EXPECT_FALSE(db.ReplanOverdue());
        EXPECT_EQ(AllWords(), before);
    }
    EXPECT_TRUE(boxes->Requests().empty());
}

// After the plan's end no undone word may stay on a past day: the open words
// from the first overdue day go to as many days from today as the plan had
// from that day to its end (at least one); the plan's own days stay.
TEST_F(StudyStateReplan, AfterThePlansEndTheOpenWordsStillMoveToDaysFromToday) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        int days;      // of the re-plan, from 05-20
        int firstDay;  // words on 05-20
    };
    // After the plan's end the span is the difference of the two days, 15 - 6 = 9, not the 10 days
    // counted with both ends. 48 / 9 = 5 words then fall on 05-20; with 10 days it would be 4. For
    // the last day alone the difference is 0, which is raised to 1.
    const Case cases[] = {
        // 48 open words from 05-06: 9 days (05-06 to 05-15), 5 a day, the rest on the last.
        {"overdue since the plan's first day", [this] { TickDay8(); }, 9, 5},
        // Only the last day's 8 words are open: one day, today.
        {"only the last day is open",
         [this] { db.ExecDML("update WordInfo set task_status=1 where study_date<'2013-05-15'"); }, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deals the words out again from 05-06, since the case before has moved them to days after
        // 05-20 or to that day.
        ASSERT_EQ(db.CreateBookPlan("B1", LocalTime(2013, 5, 6), LocalTime(2013, 5, 15)), 10);
        db.ExecDML("update WordInfo set task_status=0");
        c.setUp();
        const std::vector<WordRow> before = BookWords("B1");
        SetNow(LocalTime(2013, 5, 20, 9));

        ASSERT_TRUE(db.ReplanOverdue());

        const std::vector<WordRow> after = BookWords("B1");
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (before[i].task == 1) {
                EXPECT_EQ(after[i], before[i]) << "a done word keeps its day";
                continue;
            }
            // Days compare as text here, which gives the order in time because they are
            // zero-padded with the year first.
            EXPECT_GE(after[i].day, May2013(20)) << after[i].code;
            EXPECT_LE(after[i].day, May2013(20 + c.days - 1)) << after[i].code;
        }
        EXPECT_EQ(WordsOn(May2013(20)), c.firstDay);
        std::string overdue;
        EXPECT_FALSE(db.GetFirstOverdueDate("B1", May2013(20), overdue)) << overdue;
        // The textbook's own plan dates are not moved along, so words may now lie after its end
        // date.
        EXPECT_EQ(PlanOf("B1"), std::make_pair(std::string("2013-05-06"), std::string("2013-05-15")));
    }
    EXPECT_TRUE(boxes->Requests().empty());
}

TEST_F(StudyStateReplan, FailingMoveRollsTheWholeReplanBack) {
    SetNow(LocalTime(2013, 5, 9, 10));
    // The trigger refuses the last word of the table, which belongs to the last block. The earlier
    // blocks are already moved when it fails, and they must come back too.
    ASSERT_EQ(db.ExecDML("create trigger refuse before update on WordInfo when old.code='B1-U3-W13' "
                         "begin select raise(abort, 'refused'); end"),
              0);
    const std::vector<WordRow> before = AllWords();
    EXPECT_FALSE(db.ReplanOverdue());
    EXPECT_EQ(boxes->Requests().size(), 1u);
    EXPECT_EQ(AllWords(), before);
}

// MovePlanDay alone: block 1 of a re-plan of three days from 05-09.
TEST_F(StudyStateReplan, MovePlanDayMovesOneBlockOfOpenWords) {
    TickDay8();
    const int open = db.GetOpenTaskCount("B1", May2013(6));
    ASSERT_EQ(open, 48);
    // The blocks hold 48 / 3 = 16 words, taken in table order whatever their present day. That is
    // why row 21 comes forward from 05-10 while rows 22 to 25 wait there. The last argument is the
    // first day whose open words take part.
    EXPECT_TRUE(db.MovePlanDay(1, 3, plandays::NoonOfDayBefore(LocalTime(2013, 5, 9)), open / 3, "B1", May2013(6)));
    EXPECT_EQ(WordsOn(May2013(9)), 16);  // rows 1-10 and 16-21: rows 16-20 were on 05-09 already
    EXPECT_EQ(WordsOn(May2013(10)), 4);  // rows 22-25 stay for block 2
    EXPECT_EQ(WordsOn(May2013(8)), 5);   // done, not moved
}

// ---- Plan statistics ----

class StudyStatePlanStats : public StudyStateReplan {};

TEST_F(StudyStatePlanStats, OneEntryPerPlanDayWithTheCurrentBooksCounts) {
    AddBook("B2", 0);
    AddUnit("B2-U1", "B2");
    // These four are done and lie on a day that B1's plan uses too, so a count over all textbooks
    // would give 9 planned and 7 done for 05-07.
    AddWords("B2-U1", 4, May2013(7), 1);  // another textbook's plan on the same day
    for (const WordRow& row : BookWords("B1")) {
        // 05-07 holds W06 to W10 of the first unit, so the text comparison ticks W06, W07 and W08.
        if (row.day == May2013(7) && row.code <= "B1-U1-W08") db.SetWordTaskDone(row.code, "B1", row.day);
    }
    PlanDayMap days;
    db.GetPlanDayStats(days);
    ASSERT_EQ(days.size(), 10u);
    int d = 6;
    // The map is sorted by its key, the day text, so the entries come in calendar order and d can
    // simply count along.
    for (const auto& [key, info] : days) {
        EXPECT_EQ(key, May2013(d));
        EXPECT_EQ(info.day, key);
        EXPECT_EQ(info.planned, d == 15 ? 8 : 5) << key;
        EXPECT_EQ(info.done, d == 7 ? 3 : 0) << key;
        ++d;
    }
    // Unlike the two statistics calls, this count is not limited to the current textbook: 5 words
    // of B1 and 4 of B2.
    EXPECT_EQ(db.GetDayPlannedCount(May2013(7)), 9);  // every textbook's words of the day

    int done = -1, planned = -1;
    std::string doneDay = "?";
    db.GetDayStats(May2013(7), done, doneDay, planned);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(planned, 5);
    EXPECT_EQ(doneDay, May2013(7));
    // The outputs still hold the values of 05-07. On a day with nothing done the call must set
    // them again, with done at 0 and the done day empty.
    db.GetDayStats(May2013(8), done, doneDay, planned);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(doneDay, "");
}

TEST_F(StudyStatePlanStats, NoPlanGivesNoDays) {
    // Empty plan dates mean no plan and are no error; neither is having no current textbook, as
    // the second half shows.
    db.ExecDML("update BookInfo set startdate='', enddate=''");
    PlanDayMap days;
    db.GetPlanDayStats(days);
    EXPECT_TRUE(days.empty());
    db.ExecDML("update BookInfo set iscurrent=0");
    db.GetPlanDayStats(days);
    EXPECT_TRUE(days.empty());
}

TEST_F(StudyStatePlanStats, PlanDayThatIsNoDateRaises) {
    // Text that is there but names no real day is an error, unlike empty text. Both calls raise,
    // and the map stays empty.
    db.ExecDML("update BookInfo set enddate='2013-05-32'");
    PlanDayMap days;
    EXPECT_THROW(db.GetPlanDayStats(days), std::invalid_argument);
    EXPECT_THROW(db.ReplanOverdue(), std::invalid_argument);
    EXPECT_TRUE(days.empty());
}

// ---- Daylight saving ----

class StudyStateDaylightSaving : public StudyStateDb {
protected:
    // The zone lies five hours behind UTC, with summer time from the second Sunday in March to the
    // first Sunday in November. In 2024 those are 03-10, a day of 23 hours, and 11-03, a day of 25
    // hours.
    StudyStateDaylightSaving() : StudyStateDb("EST5EDT,M3.2.0,M11.1.0") {}
};

TEST_F(StudyStateDaylightSaving, PlanDateStepsCalendarDays) {
    struct Case {
        std::time_t base;
        int i;
        const char* day;
    };
    const Case cases[] = {
        {LocalTime(2024, 3, 9, 23, 30), 1, "2024-03-10"},  // 86400 s later is already 03-11
        {LocalTime(2024, 3, 9, 0, 0), 2, "2024-03-11"},
        {LocalTime(2024, 11, 2, 0, 0), 2, "2024-11-04"},  // 2 x 86400 s later is still 11-03
        {LocalTime(2024, 11, 3, 0, 30), 1, "2024-11-04"},
        {LocalTime(2024, 3, 10, 12, 0), -1, "2024-03-09"},
    };
    for (const Case& c : cases) {
        std::string day;
        // The step is in calendar days, also backwards for a negative count, and not in spans of
        // 86400 seconds. The call is static and needs no open database.
        CDBAccess::GetPlanDate(c.i, c.base, day);
        EXPECT_EQ(day, c.day) << FormatTime(c.base) << " + " << c.i;
    }
    // Midnight of 03-11 less 86400 seconds would be 23:00 on 03-09, because the day between has
    // only 23 hours. The result must be 03-10 all the same.
    EXPECT_EQ(plandays::LocalDayText(plandays::NoonOfDayBefore(LocalTime(2024, 3, 11))), "2024-03-10");
    EXPECT_EQ(plandays::LocalDayText(plandays::NoonOfDayBefore(LocalTime(2024, 11, 4))), "2024-11-03");
}

TEST_F(StudyStateDaylightSaving, PlanAcrossTheChangeKeepsOneDayPerCalendarDay) {
    struct Case {
        std::time_t start;
        std::time_t end;
        int firstDay;  // of the month
        int month;
    };
    // The starts at 23:30 and 0:30 lie within an hour of midnight, where a lost or gained hour
    // would push a plan day onto its neighbour.
    const Case cases[] = {
        {LocalTime(2024, 3, 8), LocalTime(2024, 3, 12), 8, 3},
        {LocalTime(2024, 3, 8, 23, 30), LocalTime(2024, 3, 12, 23, 30), 8, 3},
        {LocalTime(2024, 11, 1), LocalTime(2024, 11, 5), 1, 11},
        {LocalTime(2024, 11, 1, 0, 30), LocalTime(2024, 11, 5, 0, 30), 1, 11},
    };
    // The textbook has to be the current one, because GetPlanDayStats takes no code. All cases use
    // the same ten words, and each new plan replaces the one before.
    AddBook("B1", 1);
    AddUnit("B1-U1", "B1");
    AddWords("B1-U1", 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatTime(c.start));
        ASSERT_EQ(db.CreateBookPlan("B1", c.start, c.end), 5);
        PlanDayMap days;
        db.GetPlanDayStats(days);
        ASSERT_EQ(days.size(), 5u);
        int d = c.firstDay;
        for (const auto& [key, info] : days) {
            EXPECT_EQ(key, Day(2024, c.month, d++));
            EXPECT_EQ(info.planned, 2) << key;
        }
    }
}

TEST_F(StudyStateDaylightSaving, ReplanAcrossTheChangeFillsEachDayLeft) {
    AddBook("B1", 1);
    AddUnit("B1-U1", "B1");
    AddWords("B1-U1", 14);
    // Two words a day from 03-08 to 03-14.
    ASSERT_EQ(db.CreateBookPlan("B1", LocalTime(2024, 3, 8), LocalTime(2024, 3, 14)), 7);
    SetNow(LocalTime(2024, 3, 11, 0, 30));
    ASSERT_TRUE(db.ReplanOverdue());
    // On 03-11 the words of the first three days are overdue, so all 14 are dealt out over the 4
    // days left: 14 / 4 = 3 a day, and 3 + 2 = 5 on the last.
    const int expected[] = {3, 3, 3, 5};  // 14 open words over 03-11 to 03-14
    for (int i = 0; i < 4; ++i) EXPECT_EQ(WordsOn(Day(2024, 3, 11 + i)), expected[i]) << 11 + i;
    EXPECT_EQ(WordsOn(Day(2024, 3, 10)), 0);
}

// ---- Task ticks and failures ----

TEST_F(StudyStateCurrentBook, SetWordTaskDoneTicksOnlyThatTextbooksWordOfThatDay) {
    // Together with the two rows added next, this makes three rows with one code. Only this one
    // has both the textbook and the day asked for, and the returned count of 1 confirms that a
    // single row changed.
    db.ExecDML("update WordInfo set study_date='2013-05-09' where code='B1-U2-W01'");
    AddWord("B1-U2-W01", "B2-U1", "2013-05-09", 0);  // the same code in the other textbook
    AddWord("B1-U2-W01", "B1-U2", "2013-05-10", 0);  // and on another day
    EXPECT_EQ(db.SetWordTaskDone("B1-U2-W01", "B1", "2013-05-09"), 1);
    EXPECT_EQ(Rows("select code, unitcode, study_date, task_status from WordInfo where code='B1-U2-W01' "
                   "order by rowid"),
              (std::vector<WordRow>{{"B1-U2-W01", "B1-U2", "2013-05-09", 1},
                                    {"B1-U2-W01", "B2-U1", "2013-05-09", 0},
                                    {"B1-U2-W01", "B1-U2", "2013-05-10", 0}}));
    // No row matches this day, so the count is 0; a miss is not an error.
    EXPECT_EQ(db.SetWordTaskDone("B1-U2-W01", "B1", "2013-05-11"), 0);
}

TEST_F(StudyStateDb, QueriesRaiseTheWrappersErrorWithoutABox) {
    CDBAccess logDb;
    logDb.OpenLogDb(dir.File("log.db"));  // a file without the textbook tables
    std::vector<tagUserBookInfo> books;
    tagUserBookInfo book;
    UserUnitMap units;
    PlanDayMap days;
    std::string text;
    // ReplanOverdue is in the list although it also writes: its reading fails here, which raises,
    // whereas a failing move shows a box and returns false.
    const std::vector<std::pair<const char*, std::function<void()>>> queries{
        {"GetUserBooks", [&] { logDb.GetUserBooks(books); }},
        {"GetCurrentBook", [&] { logDb.GetCurrentBook(book, units, 1); }},
        {"GetBookWordCount", [&] { logDb.GetBookWordCount("B1"); }},
        {"GetCurrentBookCode", [&] { logDb.GetCurrentBookCode(text); }},
        {"GetPlanDayStats", [&] { logDb.GetPlanDayStats(days); }},
        {"ReplanOverdue", [&] { logDb.ReplanOverdue(); }},
        {"SetWordTaskDone", [&] { logDb.SetWordTaskDone("W", "B1", "2013-05-09"); }},
    };
    for (const auto& [name, query] : queries) {
        // Written out instead of EXPECT_THROW because the error's code and text are checked too. A
        // call that does not raise is noted and the loop goes on to the next one.
        try {
            query();
            ADD_FAILURE() << name << " did not raise";
        } catch (const SqliteError& error) {
            // 1 is SQLite's general SQL error, which many mistakes share, so the text is checked
            // as well.
            EXPECT_EQ(error.Code(), 1) << name;
            EXPECT_NE(std::string(error.what()).find("no such table"), std::string::npos)
                << name << ": " << error.what();
        }
    }
    EXPECT_TRUE(boxes->Requests().empty());
}

TEST_F(StudyStateDb, WriterErrorIsShownAndTheNextStatementWorks) {
    testsupport::ReportLog reports;
    AddBookOf53Words();
    // Removes only the textbook table. SetBookPlan needs it and fails, while AssignPlanDay below
    // can do without it.
    ASSERT_EQ(db.ExecDML("drop table BookInfo"), 0);
    EXPECT_FALSE(db.SetBookPlan("B1", LocalTime(2013, 5, 6), LocalTime(2013, 5, 15)));
    const auto requests = boxes->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, StatementErrorMessage(SQLITE_ERROR));
    EXPECT_TRUE(reports.Has("SQLITE_ERROR[1]: no such table: BookInfo"));

    // Block 1 of 1 with noon of 05-05 as its base puts all 53 words on 05-06. This shows that the
    // failed statement did not block the connection, and the box count stays at one.
    EXPECT_TRUE(db.AssignPlanDay(1, 1, LocalTime(2013, 5, 5, 12), 53, "B1"));
    EXPECT_EQ(WordsOn(May2013(6)), 53);
    EXPECT_EQ(boxes->Requests().size(), 1u);
}

// ---- Columns in another order ----

// userbook.db as the program makes it, or with every table's columns in
// reverse order (a file made by another program): its rows are written and
// read by column name, so both hold and give the same.
class UserBookColumnOrder : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The reversed file must be there before the open, which then works with the tables it
        // finds.
        if (GetParam()) dbtest::MakeFileWithColumnsReversed(Path(), schemas::UserBookDb());
        db.OpenUserBookDb(Path());
    }
    std::string Path() const { return dir.File("userbook.db"); }

    // A textbook state without plan dates of its own and with words that have no day. Whatever
    // days or ticks the words have at the end of the test therefore come from the database, not
    // from here.
    static tagUserBook Received() {
        tagUserBook book;
        book.code = "B1";
        book.nState = 1;
        book.iscurrent = 1;
        book.last_study_date = LocalTime(2013, 5, 5, 19, 30);
        auto unit = std::make_shared<CUserUnit>();
        unit->code = "B1-U1";
        unit->nhasstudycount = 3;
        unit->nState = 1;
        unit->nScore = 85;
        unit->test_date = LocalTime(2013, 5, 4, 18);
        unit->last_study_date = LocalTime(2013, 5, 5, 19, 30);
        unit->bookcode = "B1";
        unit->startdate = May2013(6);
        unit->enddate = May2013(7);
        unit->words = {{"B1-U1-W01", 1, "", 0}, {"B1-U1-W02", 0, "", 0}};
        book.units.emplace(unit->code, unit);
        return book;
    }

    platform::ScopedTimeZone tz{"CST-8"};
    dbtest::TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

TEST_P(UserBookColumnOrder, RowsAreWrittenAndReadByColumnName) {
    EXPECT_EQ(dbtest::FirstColumn(Path(), "WordInfo"), GetParam() ? "task_status" : "code");
    userbookdb::ReplaceBookState(db, Received());
    // Two words over two days give one each: W01 on 05-06 and W02 on 05-07.
    ASSERT_EQ(db.CreateBookPlan("B1", LocalTime(2013, 5, 6, 12), LocalTime(2013, 5, 7, 12)), 2);
    ASSERT_EQ(db.SetWordTaskDone("B1-U1-W01", "B1", May2013(6)), 1);
    // A state that brings the same plan keeps the words' days: its rows are
    // read back and written again.
    tagUserBook again = Received();
    // The dates equal those of the stored plan, and this is what makes the words keep their days.
    // The words in again have empty days and no ticks, so the tick on W01 must be carried over
    // from the old rows.
    again.startdate = May2013(6);
    again.enddate = May2013(7);
    userbookdb::ReplaceBookState(db, again);

    std::vector<tagUserBookInfo> books;
    db.GetUserBooks(books);
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].code, "B1");
    EXPECT_EQ(books[0].nState, 1);
    EXPECT_EQ(books[0].iscurrent, 1);
    EXPECT_EQ(books[0].last_study_date, LocalTime(2013, 5, 5, 19, 30));
    EXPECT_EQ(books[0].startdate, May2013(6));
    EXPECT_EQ(books[0].enddate, May2013(7));

    UserUnitMap units;
    db.GetUserUnits(books, units);
    ASSERT_EQ(units.size(), 1u);
    const CUserUnit& unit = *units.at("B1-U1");
    EXPECT_EQ(unit.nhasstudycount, 3);
    EXPECT_EQ(unit.nState, 1);
    EXPECT_EQ(unit.nScore, 85);
    EXPECT_EQ(unit.test_date, LocalTime(2013, 5, 4, 18));
    EXPECT_EQ(unit.last_study_date, LocalTime(2013, 5, 5, 19, 30));
    EXPECT_EQ(unit.bookcode, "B1");
    EXPECT_EQ(unit.startdate, May2013(6));
    EXPECT_EQ(unit.enddate, May2013(7));
    ASSERT_EQ(unit.words.size(), 2u);
    EXPECT_EQ(unit.words[0].code, "B1-U1-W01");
    EXPECT_EQ(unit.words[0].nState, 1);
    EXPECT_EQ(unit.words[0].study_date, May2013(6));
    // The tick set before the second ReplaceBookState is still there, while W02 below was never
    // ticked.
    EXPECT_EQ(unit.words[0].task_status, 1);
    EXPECT_EQ(unit.words[1].code, "B1-U1-W02");
    EXPECT_EQ(unit.words[1].nState, 0);
    EXPECT_EQ(unit.words[1].study_date, May2013(7));
    EXPECT_EQ(unit.words[1].task_status, 0);

    tagUserBookInfo current;
    UserUnitMap currentUnits;
    // Checks the second loader on the same file, as it reads the units and words with a statement
    // of its own result: fewer fields, but the same rows.
    ASSERT_TRUE(db.GetCurrentBook(current, currentUnits, 1));
    EXPECT_EQ(current.code, "B1");
    ASSERT_EQ(currentUnits.size(), 1u);
    EXPECT_EQ(currentUnits.at("B1-U1")->words.size(), 2u);
    EXPECT_TRUE(boxes->Requests().empty());
}

// Runs the suite once for each column order and names the runs asMade and reversed.
INSTANTIATE_TEST_SUITE_P(Files, UserBookColumnOrder, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "reversed" : "asMade"); });

}  // namespace
