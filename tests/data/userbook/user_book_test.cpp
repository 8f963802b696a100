// CUserBook: the snapshot as word source of the study and test windows, the
// session's textbook-wide reads and writes, damaged textbook files, and the
// lock that keeps two threads' statements apart.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/app/PathConfig.h"
#include "data/book/Book.h"
#include "data/common/ErrorReport.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/db/StatementError.h"
#include "data/userbook/UserBook.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "tests/common/ScopedEnv.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBook = "pep3a";
constexpr const char* kUnit1 = "pep3a_unit_0001";  // 15 characters: a chosen unit
constexpr const char* kUnit2 = "pep3a_unit_0002";
constexpr const char* kShortUnit = "pep3a_unit_001";  // 14 characters: never a chosen unit
constexpr int kUser = 1001;

// The order matters: AddUnit inserts the words in this order, WordStates reads them back by rowid,
// and the study tests expect them to be handed out in it.
const std::vector<std::string> kUnit1Words = {"pep3a_w01", "pep3a_w02", "pep3a_w03"};
const std::vector<std::string> kUnit2Words = {"pep3a_w04", "pep3a_w05"};

using testsupport::ScopedEnv;

// The process id separates test programs running at once, and the counter separates the tests
// within one program. Removing the folder first clears what an earlier process with the same id
// may have left.
fs::path NewHome() {
    static int counter = 0;
    auto folder = fs::path(::testing::TempDir()) /
                  ("lexmora-userbook-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A unit as the textbook file should hold it. It is given apart from the database rows, so a test
// can make the file and the rows disagree on purpose.
struct BookUnit {
    std::string code;
    std::vector<std::string> words;
};

// A user folder with userbook.db and the textbook files, a fixed clock and
// time zone, and the reports and message boxes recorded.
class CUserBookTest : public ::testing::Test {
protected:
    // The environment variable is set from home_, so home_ must be declared before env_. Both are
    // in place before SetUp touches the path configuration.
    CUserBookTest() : home_(NewHome()), env_("LEXMORA_HOME", home_.string()) {}

    void SetUp() override {
        // The path configuration is one object shared by the whole program; TearDown takes the
        // user name back so that it does not reach the next test.
        CPathConfig::GetInstance().SetUserName("pupil");
        // This also creates the user folder itself, which must exist before the database is
        // opened: SQLite creates a missing file but not a missing folder.
        fs::create_directories(UserDir() / "books");
        SetErrorReporter([this](const std::string& func, const std::string& text) {
            std::lock_guard lock(mutex_);
            reports_.emplace_back(func, text);
        });
        db_.OpenUserBookDb(UserBookDbPath());
    }

    void TearDown() override {
        // The test's connection is closed before the folder under it is removed.
        db_.Close();
        // The reporter captured this fixture and must not outlive it.
        SetErrorReporter({});
        CPathConfig::GetInstance().SetUserName(std::nullopt);
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }

    // Has to match the folder that the code derives from LEXMORA_HOME and the user name, since
    // StudyComplete and TestComplete find log.db by themselves and the tests then read it here.
    fs::path UserDir() const { return home_ / "User" / "pupil"; }
    std::string UserBookDbPath() const { return (UserDir() / "userbook.db").string(); }
    std::string LogDbPath() const { return (UserDir() / "log.db").string(); }
    std::string BokPath(const std::string& code) const { return (UserDir() / "books" / (code + ".bok")).string(); }

    void AddBook(const std::string& code, int nState, int iscurrent, const std::string& last = "",
                 const std::string& start = "", const std::string& end = "") {
        db_.ExecDML("insert into BookInfo values(?,?,?,?,?,?)", {code, nState, iscurrent, last, start, end});
    }

    // A unit with its words, studied as given (1) or not (0).
    void AddUnit(const std::string& book, const std::string& unit, int studied, int nState,
                 const std::vector<std::string>& words, const std::vector<int>& states) {
        // Score, dates and plan days start out empty, so any value found in them later was written
        // by the code under test.
        db_.ExecDML("insert into UnitInfo values(?,?,?,0,'','',?,'','')", {unit, studied, nState, book});
        // The states are read by the index of the word, so there must be at least as many states
        // as words.
        for (std::size_t i = 0; i < words.size(); ++i) {
            db_.ExecDML("insert into WordInfo values(?,?,?,'',0)", {words[i], states[i], unit});
        }
    }

    // The usual textbook: unit 1 of three words not begun, unit 2 of two
    // words in the given state, and its file.
    void AddUsualBook(int unit2State = 0) {
        // A unit2State of 2 makes unit 2 consistently finished: count 2, state 2 and both words
        // marked 1. Any other value leaves its count and its words at 0.
        AddBook(kBook, 0, 1);
        AddUnit(kBook, kUnit1, 0, 0, kUnit1Words, {0, 0, 0});
        AddUnit(kBook, kUnit2, unit2State == 2 ? 2 : 0, unit2State, kUnit2Words,
                unit2State == 2 ? std::vector<int>{1, 1} : std::vector<int>{0, 0});
        WriteBok(kBook, {{kUnit1, kUnit1Words}, {kUnit2, kUnit2Words}});
    }

    // Builds the textbook through CBook and writes it out, so the reader meets a file in the real
    // format. It touches no table, and a second call for the same code writes to the same path
    // again.
    void WriteBok(const std::string& code, const std::vector<BookUnit>& units) {
        CBook book;
        book.m_header.code = code;
        book.m_header.name = "Book " + code;
        for (const BookUnit& u : units) {
            book.m_units.emplace(u.code, std::make_unique<tagBookUnit>(
                                             tagBookUnit{"Unit " + u.code, u.code, static_cast<int>(u.words.size())}));
            for (const std::string& w : u.words) {
                auto word = std::make_unique<tagWord>();
                word->code = w;
                word->spell = "spell of " + w;
                // The length of four bytes matters beyond this helper: the test that overwrites a
                // word code inside the file counts on it to find the second record.
                word->sound = {0xFF, 0xFB, 0x90, 0x00};
                word->soundlen = 4;
                book.m_words.emplace(w, std::move(word));
            }
        }
        // The header repeats the number of units, which has to agree with the unit records that
        // are written.
        book.m_header.unitcount = static_cast<int>(units.size());
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on and may fail again further down.
        ASSERT_EQ(book.write(BokPath(code)), CBook::kOk);
    }

    // Takes the steps in the order they depend on: the rows tell which textbook is current, its
    // code gives the file to read, and then a unit is chosen. EXPECT is used because an ASSERT
    // cannot stand in a function that returns a value.
    std::unique_ptr<CUserBook> Snapshot(const std::string& unitCode = kUnit1) {
        auto snapshot = std::make_unique<CUserBook>();
        EXPECT_TRUE(snapshot->LoadSnapshot(db_));
        // The result is not checked, since some tests come here with a missing or damaged file and
        // look at ContentError themselves.
        snapshot->ReadContent(BokPath(snapshot->Info().code));
        snapshot->SetCurrentUnitCode(unitCode);
        return snapshot;
    }

    // The session's object on the user's userbook.db.
    std::unique_ptr<CUserBook> Session() {
        // The session has a connection of its own to the same file. What the tests read through
        // db_ is therefore what the session has committed, not what it has pending.
        auto session = std::make_unique<CUserBook>();
        session->OpenDb(UserBookDbPath());
        return session;
    }

    // Reads the first column of the first row, so the query should give a single value, such as a
    // count or a field selected by key.
    int Int(const std::string& sql, const SqlParams& params = {}) { return db_.Query(sql, params).GetIntField(0); }
    std::string Text(const std::string& sql, const SqlParams& params = {}) {
        return db_.Query(sql, params).GetStringField(0);
    }
    int UnitInt(const char* column, const std::string& unit = kUnit1) {
        // A column name cannot be bound as a parameter, so it is joined into the text; the unit
        // code is bound. The code alone selects the row, and tests with a code shared by two
        // textbooks write their own query with bookcode.
        return Int(std::string("select ") + column + " from UnitInfo where code=?", {unit});
    }
    std::string UnitText(const char* column, const std::string& unit = kUnit1) {
        return Text(std::string("select ") + column + " from UnitInfo where code=?", {unit});
    }
    std::vector<int> WordStates(const std::string& unit) {
        std::vector<int> states;
        // The rowid gives the order of insertion, which lets the result be compared position by
        // position with the list of words.
        for (auto row = db_.Query("select nState from WordInfo where unitcode=? order by rowid", {unit}); !row.Eof();
             row.NextRow()) {
            states.push_back(row.GetIntField(0));
        }
        return states;
    }

    std::vector<std::pair<std::string, std::string>> Reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    // Looks for a part of the text, because a report also carries the error code and other wording
    // around the message.
    bool HasReport(const std::string& text) {
        const auto reports = Reports();
        return std::any_of(reports.begin(), reports.end(),
                           [&](const auto& report) { return report.second.find(text) != std::string::npos; });
    }

    // Every later write of a word row fails with a statement error.
    void ForbidWordWrites() {
        // Triggers are stored in the database file, so they also stop a session on another
        // connection. Reading the rows still works, and raise(abort) makes the statement fail with
        // SQLITE_CONSTRAINT, the code that the tests look for in the message box.
        for (const char* event : {"insert", "update", "delete"}) {
            db_.ExecDML(std::string("create trigger no_word_") + event + " before " + event +
                        " on WordInfo begin select raise(abort, '" + kWordsReadOnly + "'); end");
        }
    }
    static constexpr const char* kWordsReadOnly = "word rows are read-only";

    // Stands before clock_ because members are built in the order of declaration, and the clock's
    // start is parsed from text while this zone is in force.
    platform::ScopedTimeZone tz_{"CST-8"};
    // Time stands still until a test advances it, so stored dates can be compared exactly, to the
    // second.
    std::shared_ptr<platform::FakeClock> clock_ = std::make_shared<platform::FakeClock>(
        ParseTime("2013-05-06 08:30:00"));
    platform::ScopedClock scopedClock_{clock_};
    platform::ScopedMessageBoxRecorder boxes_;
    fs::path home_;
    ScopedEnv env_;
    CDBAccess db_;  // the test's own look at userbook.db
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> reports_;
};

// Gives a null word a printable text, so one comparison covers both a word handed out and none,
// without reading through a null pointer.
std::string CodeOf(const tagWord* word) {
    return word ? word->code : "(null)";
}

// ---- Handing out words ----

TEST_F(CUserBookTest, NextUnstudiedWordRepeatsUntilItIsMarked) {
    AddUsualBook();
    auto book = Snapshot();
    const auto unit = book->CurrentUnit();
    ASSERT_TRUE(unit);

    // The first call already counts. The second returns the same word, since handing out does not
    // mark it.
    EXPECT_EQ(CodeOf(book->GetNextUnStudyWord()), "pep3a_w01");
    EXPECT_EQ(CodeOf(book->GetNextUnStudyWord()), "pep3a_w01");
    // The count rises with each word handed out, not with each different word: w01 twice makes 2,
    // and w02 below makes 3.
    EXPECT_EQ(unit->nhasstudycount, 2);
    book->UpdateWordnState();
    EXPECT_EQ(CodeOf(book->GetNextUnStudyWord()), "pep3a_w02");
    EXPECT_EQ(unit->nhasstudycount, 3);

    book->UpdateWordnState();
    // The first of these two calls marks w02 and the second w03, although w03 was not handed out.
    // Marking goes to the next unstudied word, and so none is left.
    book->UpdateWordnState();
    EXPECT_EQ(book->GetNextUnStudyWord(), nullptr);
    EXPECT_EQ(unit->nhasstudycount, 3);  // nothing handed out, nothing counted
    // Access by index does not look at the study state, so it still finds a word when every word
    // of the unit is marked.
    const tagWord* word = book->GetNextWord(0);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->spell, "spell of pep3a_w01");
    EXPECT_EQ(word->sound.size(), 4u);
}

TEST_F(CUserBookTest, AUnitIsChosenOnlyByACodeLongerThanFourteenCharacters) {
    AddUsualBook();
    // The short unit has its rows and its place in the file, so the length of its code, 14
    // characters, is the only thing that keeps it from being chosen.
    AddUnit(kBook, kShortUnit, 0, 0, {"pep3a_w06"}, {0});
    WriteBok(kBook, {{kUnit1, kUnit1Words}, {kUnit2, kUnit2Words}, {kShortUnit, {"pep3a_w06"}}});

    auto shortCode = Snapshot(kShortUnit);
    EXPECT_EQ(shortCode->CurrentUnit(), nullptr);
    EXPECT_EQ(shortCode->GetNextUnStudyWord(), nullptr);
    EXPECT_EQ(shortCode->GetNextWord(0), nullptr);
    EXPECT_EQ(shortCode->getTestWordCount(), 0);
    EXPECT_EQ(shortCode->FindUnit(kShortUnit)->nhasstudycount, 0);

    // This code is long enough but belongs to no unit, and it must behave like no choice at all.
    auto unknown = Snapshot("pep3a_unit_0099");
    EXPECT_EQ(unknown->getTestWordCount(), 0);
    EXPECT_EQ(unknown->Units().count("pep3a_unit_0099"), 0u);  // a lookup never inserts

    auto chosen = Snapshot(kUnit2);
    EXPECT_EQ(chosen->getTestWordCount(), 2);
    EXPECT_EQ(CodeOf(chosen->GetNextUnStudyWord()), "pep3a_w04");
}

TEST_F(CUserBookTest, WordByIndexStaysInsideTheUnitAndCountsNothing) {
    AddUsualBook();
    auto book = Snapshot();
    // The unit has three words, so 0 to 2 are valid; -1 and 3 are the nearest values outside and
    // give null.
    const struct {
        int index;
        const char* code;
    } cases[] = {{-1, "(null)"}, {0, "pep3a_w01"}, {2, "pep3a_w03"}, {3, "(null)"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CodeOf(book->GetNextWord(c.index)), c.code) << "index " << c.index;
    }
    // Reading by index is for looking only: neither the count nor the state of the word may
    // change, or browsing would pass for studying.
    EXPECT_EQ(book->CurrentUnit()->nhasstudycount, 0);
    EXPECT_EQ(book->CurrentUnit()->words[0].nState, 0);
}

TEST_F(CUserBookTest, AWordTheTextbookFileLacksIsCountedButNotHandedOut) {
    AddUsualBook();
    // The rows still begin with w01, which this file does not hold, while w07 in the file has no
    // row. The rows decide which word comes next, and the file only supplies its content.
    WriteBok(kBook, {{kUnit1, {"pep3a_w02", "pep3a_w03", "pep3a_w07"}}, {kUnit2, kUnit2Words}});
    auto book = Snapshot();
    EXPECT_EQ(book->GetNextUnStudyWord(), nullptr);
    // Counting comes before the lookup in the file. In the test above, a finished unit also
    // returned null but counted nothing, because there was no next word.
    EXPECT_EQ(book->CurrentUnit()->nhasstudycount, 1);
}

// ---- A study session stored ----

struct StudyCase {
    const char* name;
    int handedOut;   // words handed out and marked in the session
    int unit2State;  // state of the other unit
    int unitState;   // expected state of the unit
    int bookState;   // expected state of the textbook
};

void PrintTo(const StudyCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the same checks for each case on a fresh folder, so the log holds exactly the row of that
// one session.
class StudyCompleteTest : public CUserBookTest, public ::testing::WithParamInterface<StudyCase> {};

TEST_P(StudyCompleteTest, StoresWordUnitAndBookStatesAndAStudyLogRow) {
    const StudyCase& c = GetParam();
    AddUsualBook(c.unit2State);
    auto book = Snapshot();
    // Taken before the clock moves on. The session starts at 08:30:00 and is stored at 08:35:00,
    // which tells the start in the log from the study date in the tables.
    const std::time_t start = clock_->Now();
    for (int i = 0; i < c.handedOut; ++i) {
        ASSERT_NE(book->GetNextUnStudyWord(), nullptr);
        book->UpdateWordnState();
    }
    clock_->AdvanceSeconds(300);

    EXPECT_EQ(book->StudyComplete(kUser, start, 300, 0, c.handedOut), 0);

    const std::string now = FormatTime(clock_->Now());
    std::vector<int> expected(kUnit1Words.size(), 0);
    // Words are handed out in order, so the first handedOut entries are expected to be 1. The
    // number may not exceed the three words of the unit.
    for (int i = 0; i < c.handedOut; ++i) expected[i] = 1;
    EXPECT_EQ(WordStates(kUnit1), expected);
    EXPECT_EQ(UnitInt("nHasStduyedCount"), c.handedOut);
    EXPECT_EQ(UnitInt("nState"), c.unitState);
    EXPECT_EQ(UnitText("last_study_date"), now);
    EXPECT_EQ(Int("select nState from BookInfo where code=?", {kBook}), c.bookState);
    EXPECT_EQ(Text("select last_study_date from BookInfo where code=?", {kBook}), now);
    // Storing the textbook row must not lose its mark as the current one.
    EXPECT_EQ(Int("select iscurrent from BookInfo where code=?", {kBook}), 1);

    CDBAccess log;
    log.OpenLogDb(LogDbPath());
    auto row = log.Query("select UserId, StartTime, StudyTimeLen, Type, WordCount from StudyLog");
    ASSERT_FALSE(row.Eof());
    EXPECT_EQ(row.GetIntField(0), kUser);
    EXPECT_EQ(row.GetStringField(1), "2013-05-06 08:30:00");
    EXPECT_EQ(row.GetIntField(2), 300);
    EXPECT_EQ(row.GetIntField(3), 0);
    EXPECT_EQ(row.GetIntField(4), c.handedOut);
    // A second row would mean that the session had been logged twice.
    row.NextRow();
    EXPECT_TRUE(row.Eof());
    EXPECT_TRUE(boxes_->Requests().empty());
    EXPECT_TRUE(Reports().empty());
}

// A unit gets state 2 when all its words are marked, otherwise 1 once begun. The textbook gets 2
// only if every unit has it: 2 of 3 words leaves it at 0 although unit 2 is done, and so do 3 of 3
// words with unit 2 open.
INSTANTIATE_TEST_SUITE_P(Sessions, StudyCompleteTest,
                         ::testing::Values(StudyCase{"PartOfTheUnit", 2, 2, 1, 0},
                                           StudyCase{"WholeUnitOthersDone", 3, 2, 2, 2},
                                           StudyCase{"WholeUnitOthersNotDone", 3, 0, 2, 0}),
                         [](const ::testing::TestParamInfo<StudyCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(CUserBookTest, StudyWithoutAChosenUnitWritesOnlyTheStudyLog) {
    AddUsualBook();
    // An empty code chooses no unit. The textbook's study date then changes in memory, but neither
    // the textbook row nor a unit row is written.
    auto book = Snapshot("");
    EXPECT_EQ(book->StudyComplete(kUser, clock_->Now(), 60, 1, 0), 0);

    EXPECT_EQ(book->Info().last_study_date, clock_->Now());  // in the snapshot only
    EXPECT_EQ(Text("select last_study_date from BookInfo where code=?", {kBook}), "");
    EXPECT_EQ(UnitInt("nState"), 0);
    CDBAccess log;
    log.OpenLogDb(LogDbPath());
    EXPECT_EQ(log.Query("select count(*) from StudyLog").GetIntField(0), 1);
}

TEST_F(CUserBookTest, AFailedStateStoreStillWritesTheStudyLog) {
    AddUsualBook();
    auto book = Snapshot();
    // Set after the snapshot has been loaded, so that the first statement to fail is one of
    // StudyComplete's own.
    ForbidWordWrites();
    ASSERT_NE(book->GetNextUnStudyWord(), nullptr);
    book->UpdateWordnState();
    book->StudyComplete(kUser, clock_->Now(), 60, 0, 1);

    ASSERT_EQ(boxes_->Requests().size(), 1u);
    // The user sees one message for the whole failed store, not one for each word, while the
    // SQLite text goes to the error report.
    EXPECT_EQ(boxes_->Requests()[0].text, StatementErrorMessage(SQLITE_CONSTRAINT));
    EXPECT_TRUE(HasReport(kWordsReadOnly));
    // Word, unit and textbook rows are stored together or not at all. The log is separate from
    // them and keeps its row, so the time spent studying is not lost with the states.
    EXPECT_EQ(UnitInt("nHasStduyedCount"), 0);  // the unit row went back with the words
    EXPECT_EQ(Text("select last_study_date from BookInfo where code=?", {kBook}), "");
    CDBAccess log;
    log.OpenLogDb(LogDbPath());
    EXPECT_EQ(log.Query("select count(*) from StudyLog").GetIntField(0), 1);
}

// ---- A unit test stored ----

TEST_F(CUserBookTest, ATestStoresItsLogRowTheMarkAndTheTestDate) {
    AddUsualBook();
    AddBook("wy7a", 0, 0);
    AddUnit("wy7a", kUnit1, 0, 0, {}, {});  // another textbook's unit of the same code
    auto book = Snapshot();
    const std::time_t start = clock_->Now();
    // The test runs from 08:30:00 to 08:32:00, which makes the start and the end recognisable in
    // what is stored.
    clock_->AdvanceSeconds(120);

    book->TestComplete(kUser, start, 120, 95);

    const std::string now = FormatTime(clock_->Now());
    // The unit is looked up by both codes, because wy7a has a unit with the same code whose score
    // must stay 0.
    EXPECT_EQ(Int("select nScore from UnitInfo where code=? and bookcode=?", {kUnit1, kBook}), 95);
    EXPECT_EQ(Text("select test_date from UnitInfo where code=? and bookcode=?", {kUnit1, kBook}), now);
    EXPECT_EQ(Int("select nScore from UnitInfo where code=? and bookcode='wy7a'", {kUnit1}), 0);
    // The textbook's study date becomes the start of the test, 08:30:00, whereas the unit's test
    // date is its end, 08:32:00.
    EXPECT_EQ(Text("select last_study_date from BookInfo where code=?", {kBook}), "2013-05-06 08:30:00");
    EXPECT_EQ(book->CurrentUnit()->test_date, clock_->Now());
    EXPECT_EQ(book->CurrentUnit()->nScore, 95);

    {
        CDBAccess log;
        log.OpenLogDb(LogDbPath());
        auto row = log.Query("select UserId, StartTime, TestTimeLen, BookCode, UnitCode, Score from TestLog");
        ASSERT_FALSE(row.Eof());
        EXPECT_EQ(row.GetIntField(0), kUser);
        EXPECT_EQ(row.GetStringField(1), "2013-05-06 08:30:00");
        EXPECT_EQ(row.GetIntField(2), 120);
        EXPECT_EQ(row.GetStringField(3), kBook);
        EXPECT_EQ(row.GetStringField(4), kUnit1);
        EXPECT_EQ(row.GetIntField(5), 95);
    }  // the cursor would hold log.db's read lock against the next session's row

    // A study session afterwards keeps the mark and its date.
    book->StudyComplete(kUser, clock_->Now(), 10, 1, 0);
    EXPECT_EQ(Int("select nScore from UnitInfo where code=? and bookcode=?", {kUnit1, kBook}), 95);
    EXPECT_EQ(Text("select test_date from UnitInfo where code=? and bookcode=?", {kUnit1, kBook}), now);
    for (const auto& box : boxes_->Requests()) ADD_FAILURE() << box.text;
}

TEST_F(CUserBookTest, ATestWithoutAChosenUnitWritesNothing) {
    AddUsualBook();
    auto book = Snapshot(kShortUnit);
    book->TestComplete(kUser, clock_->Now(), 120, 95);
    // Unlike a study session without a unit, a test without one does not even create log.db.
    EXPECT_FALSE(fs::exists(LogDbPath()));
    EXPECT_EQ(Text("select last_study_date from BookInfo where code=?", {kBook}), "");
}

TEST(UnitPassMark, IsNinety) {
    // The values on both sides of the limit, 89 and 90, show that the pass mark itself counts as
    // passed.
    const struct {
        int score;
        bool passed;
    } cases[] = {{0, false}, {89, false}, {90, true}, {100, true}};
    for (const auto& c : cases) {
        CUserUnit unit;
        unit.nScore = c.score;
        EXPECT_EQ(IsUnitPassed(unit), c.passed) << c.score;
    }
}

TEST_F(CUserBookTest, SecondStudySignIsSetOnTheWordsOfThatCode) {
    CDBAccess words;
    words.OpenUnfamiliarWordsDb((UserDir() / "UnfamiliarWordsInfo.db").string());
    // Two words of the same user, so that an update without a condition on the code would show up
    // in the second one.
    words.ExecDML("insert into UnfamiliarWords (UserId, Code, nSign) values (1, 'pep3a_w01', 0)");
    words.ExecDML("insert into UnfamiliarWords (UserId, Code, nSign) values (1, 'pep3a_w02', 0)");
    // The object has neither a snapshot nor an open database: UpdateSecondSign finds the file of
    // unfamiliar words through the user's folder.
    CUserBook book;
    book.UpdateSecondSign("pep3a_w01");
    EXPECT_EQ(words.Query("select nSign from UnfamiliarWords where Code='pep3a_w01'").GetIntField(0), 1);
    EXPECT_EQ(words.Query("select nSign from UnfamiliarWords where Code='pep3a_w02'").GetIntField(0), 0);
}

// ---- Damaged textbook files ----

TEST_F(CUserBookTest, ATruncatedTextbookFileIsReportedAndNotStudied) {
    AddUsualBook();
    // The cut is shorter than one word record, so only the end of the file is hurt. Still, no word
    // at all is offered afterwards, not even one from an intact record.
    fs::resize_file(BokPath(kBook), fs::file_size(BokPath(kBook)) - 100);
    auto book = Snapshot();
    EXPECT_NE(book->ContentError().find("damaged"), std::string::npos) << book->ContentError();
    EXPECT_EQ(book->GetNextUnStudyWord(), nullptr);
    EXPECT_EQ(book->GetNextWord(0), nullptr);
    // Without any content the count stays 0, unlike the case of a sound file that merely lacks one
    // word.
    EXPECT_EQ(book->CurrentUnit()->nhasstudycount, 0);
    bool reported = false;
    // The reported text must be the very one that ContentError keeps, so that the log and the
    // window tell the same story.
    for (const auto& [func, text] : Reports()) reported |= text == book->ContentError();
    EXPECT_TRUE(reported);
}

// A file that reads to its end but holds one word twice under one code:
// one of the unit's words would be missing without a sign.
TEST_F(CUserBookTest, ATextbookFileWhoseCountsDoNotAddUpIsReported) {
    AddUsualBook();
    {
        // Word records follow the version, the header and the unit records;
        // each of ours is 1148 bytes and 4 sound bytes.
        constexpr std::streamoff kFirstWord = 4 + 672 + 2 * 84;
        std::fstream file(BokPath(kBook), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(kFirstWord + (1148 + 4));
        // The new code is as long as the old one, so the file keeps its size and reads to its end.
        // Only the number of distinct words gives the damage away.
        file.write("pep3a_w01", 9);  // the second word now repeats the first's code
    }
    CUserBook book;
    EXPECT_EQ(book.ReadContent(BokPath(kBook)), CBook::kDamaged);
    EXPECT_NE(book.ContentError().find("distinct words"), std::string::npos) << book.ContentError();
    // A damaged file leaves no partial content behind, so callers cannot study from half a
    // textbook.
    EXPECT_TRUE(book.Book().m_words.empty());
}

TEST_F(CUserBookTest, AMissingTextbookFileLeavesTheContentEmptyWithoutAnError) {
    AddUsualBook();
    // A textbook that is not on the computer is a normal state, not damage: no error text and no
    // report, and the units are still known from the rows.
    fs::remove(BokPath(kBook));
    auto book = Snapshot();
    EXPECT_TRUE(book->ContentError().empty());
    EXPECT_EQ(book->Units().size(), 2u);
    EXPECT_EQ(book->GetNextUnStudyWord(), nullptr);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(CUserBookTest, NoCurrentTextbookGivesAnEmptySnapshot) {
    // The textbook exists but is not marked as current, and LoadSnapshot does not pick it as a
    // substitute.
    AddBook(kBook, 0, 0);
    CUserBook book;
    EXPECT_FALSE(book.LoadSnapshot(db_));
    EXPECT_TRUE(book.Info().code.empty());
    EXPECT_TRUE(book.Units().empty());
}

TEST_F(CUserBookTest, LoadBookAcceptsOnlyACompleteSoundTextbook) {
    // Each textbook below breaks one condition: unit rows must exist, the file must exist and read
    // to its end, and it must hold as many units as there are rows.
    AddUsualBook();           // complete
    AddBook("norows", 0, 0);  // a file but no unit rows
    WriteBok("norows", {{"norows_unit_0001", {"norows_w1"}}});
    AddBook("fewer", 0, 0);  // a file of one unit for two rows
    AddUnit("fewer", "fewer_unit_00001", 0, 0, {"fewer_w1"}, {0});
    AddUnit("fewer", "fewer_unit_00002", 0, 0, {"fewer_w2"}, {0});
    WriteBok("fewer", {{"fewer_unit_00001", {"fewer_w1"}}});
    AddBook("damaged", 0, 0);  // the file ends early
    AddUnit("damaged", "damaged_unit_001", 0, 0, {"damaged_w1"}, {0});
    WriteBok("damaged", {{"damaged_unit_001", {"damaged_w1"}}});
    // A single missing byte is enough; the record lengths leave no slack at the end of the file.
    fs::resize_file(BokPath("damaged"), fs::file_size(BokPath("damaged")) - 1);
    AddBook("nofile", 0, 0);  // rows but no file
    AddUnit("nofile", "nofile_unit_0001", 0, 0, {"nofile_w1"}, {0});

    auto session = Session();
    // The result is a number, 1 for complete and 0 for all the rest, including a code that no row
    // has.
    const struct {
        const char* code;
        int complete;
    } cases[] = {{kBook, 1}, {"norows", 0}, {"fewer", 0}, {"damaged", 0}, {"nofile", 0}, {"unknown", 0}};
    for (const auto& c : cases) EXPECT_EQ(session->LoadBook(c.code), c.complete) << c.code;
}

// ---- The session's textbook-wide statements ----

TEST_F(CUserBookTest, SetCurrentBookLeavesOneCurrentTextbookOrNone) {
    AddBook("a", 0, 1);
    AddBook("b", 0, 0);
    auto session = Session();
    session->SetCurrentBook("b");
    // The codes of all current rows are joined, so a mark left on "a" would appear beside "b".
    EXPECT_EQ(Text("select group_concat(code) from BookInfo where iscurrent=1"), "b");
    // An unknown code still clears the old mark, which leaves no current textbook. Callers must be
    // ready for that state.
    session->SetCurrentBook("none");
    EXPECT_EQ(Int("select count(*) from BookInfo where iscurrent=1"), 0);
}

TEST_F(CUserBookTest, UnitPlanDaysCountBothEnds) {
    AddUsualBook();
    auto session = Session();
    // Both days count, so the same day twice gives 1 and the 1st to the 7th gives 7. The last case
    // crosses a month: April 28 to 30 and May 1 to 3 make 6. A plan with one end missing has no
    // days.
    const struct {
        const char* start;
        const char* end;
        int days;
    } cases[] = {{"", "", 0},
                 {"2013-05-01", "", 0},
                 {"", "2013-05-07", 0},
                 {"2013-05-01", "2013-05-01", 1},
                 {"2013-05-01", "2013-05-07", 7},
                 {"2013-04-28", "2013-05-03", 6}};
    for (const auto& c : cases) {
        session->SetUnitPlanDate(kUnit1, c.start, c.end);
        EXPECT_EQ(session->GetUnitPlanDays(kUnit1), c.days) << c.start << " to " << c.end;
    }
    session->SetUnitPlanDate(kUnit1, "2013-05-01", "soon");
    // An empty day means no plan, but text that is not a date throws, and the caller has to deal
    // with it.
    EXPECT_THROW(session->GetUnitPlanDays(kUnit1), std::invalid_argument);
    // An unknown unit gives 0, the same answer as a unit without a plan.
    EXPECT_EQ(session->GetUnitPlanDays("no_such_unit_01"), 0);
}

TEST_F(CUserBookTest, HasNoStudyPlanLooksAtTheStartDayOfTheCurrentTextbook) {
    auto session = Session();
    // The result is 1 for no plan, so a missing textbook counts as having none.
    EXPECT_EQ(session->HasNoStudyPlan(), 1);  // no current textbook
    AddBook("a", 0, 1, "", "", "2013-05-15");
    EXPECT_EQ(session->HasNoStudyPlan(), 1);  // an end day alone is no plan
    AddBook("b", 0, 0, "", "2013-05-06", "2013-05-15");
    session->SetCurrentBook("b");
    EXPECT_EQ(session->HasNoStudyPlan(), 0);
}

TEST_F(CUserBookTest, SetScoreStoresTheMark) {
    AddUsualBook();
    // The session lives only for this statement, and the mark must be in the file once it is gone.
    Session()->SetScore(kUnit2, 88);
    EXPECT_EQ(UnitInt("nScore", kUnit2), 88);
    EXPECT_EQ(UnitInt("nScore", kUnit1), 0);
}

TEST_F(CUserBookTest, SaveUnitsReplacesTheTextbookAndClearsThePlanDaysOfItsWords) {
    AddBook(kBook, 0, 1, "", "2013-05-06", "2013-05-15");
    // The word old_word and unit 2 are missing from the received state and must disappear, which
    // shows that the rows are replaced and not merged.
    AddUnit(kBook, kUnit1, 1, 1, {"pep3a_w01", "old_word"}, {1, 0});
    AddUnit(kBook, kUnit2, 0, 0, {"pep3a_w04"}, {0});
    // Gives every word a plan day and a done mark, so that their removal can be seen.
    db_.ExecDML("update WordInfo set study_date='2013-05-06', task_status=1");

    tagUserBook received;
    received.code = kBook;
    received.nState = 1;
    received.last_study_date = ParseTime("2013-05-06 07:00:00");
    auto unit = std::make_shared<CUserUnit>();
    unit->code = kUnit1;
    unit->bookcode = "elsewhere";  // the record's textbook decides
    unit->nhasstudycount = 3;
    unit->nState = 2;
    unit->nScore = 92;
    unit->startdate = "2013-05-06";
    unit->enddate = "2013-05-07";
    // Even a day and a mark that arrive with the state, as for w01, are not stored here: the
    // received textbook has no plan days, while the stored one has.
    unit->words = {{"pep3a_w01", 1, "2013-05-06", 1}, {"pep3a_w02", 1, "", 0}, {"pep3a_w03", 0, "", 0}};
    received.units.emplace(unit->code, unit);

    Session()->SaveUnits(received);

    EXPECT_EQ(Int("select count(*) from BookInfo"), 1);
    EXPECT_EQ(Int("select nState from BookInfo"), 1);
    EXPECT_EQ(Text("select last_study_date from BookInfo"), "2013-05-06 07:00:00");
    EXPECT_EQ(Text("select startdate from BookInfo"), "");  // the received row's plan days
    EXPECT_EQ(Int("select count(*) from UnitInfo"), 1);     // unit 2 is gone
    EXPECT_EQ(UnitText("bookcode"), kBook);
    EXPECT_EQ(UnitInt("nScore"), 92);
    EXPECT_EQ(UnitText("startdate"), "2013-05-06");
    EXPECT_EQ(WordStates(kUnit1), (std::vector<int>{1, 1, 0}));
    // Plan days belong to a plan. Days left over from the old one would assign words to a plan
    // that the textbook no longer has.
    EXPECT_EQ(Int("select count(*) from WordInfo where study_date<>'' or task_status<>0"), 0);
    EXPECT_EQ(Int("select count(*) from WordInfo where code='old_word'"), 0);
}

// The state the service gives back at a sign-in carries the plan's days but
// not its words': words keep their days and done marks only when the state
// brings the very plan this computer has.
TEST_F(CUserBookTest, SaveUnitsKeepsTheWordsPlanDaysOnlyForTheSamePlan) {
    struct Case {
        const char* name;
        const char* start;
        const char* end;
        bool kept;
    };
    for (const Case& c :
         {Case{"the same plan", "2013-05-06", "2013-05-15", true},
          Case{"another end", "2013-05-06", "2013-05-20", false}, Case{"half a plan", "2013-05-06", "", false}}) {
        SCOPED_TRACE(c.name);
        // All cases share one database, so each begins by emptying the three tables.
        db_.ExecDML("delete from BookInfo");
        db_.ExecDML("delete from UnitInfo");
        db_.ExecDML("delete from WordInfo");
        AddBook(kBook, 0, 1, "", "2013-05-06", "2013-05-15");
        AddUnit(kBook, kUnit1, 1, 1, {"pep3a_w01", "pep3a_w02"}, {1, 0});
        db_.ExecDML("update WordInfo set study_date='2013-05-06', task_status=1 where code='pep3a_w01'");
        db_.ExecDML("update WordInfo set study_date='2013-05-07' where code='pep3a_w02'");

        tagUserBook received;
        received.code = kBook;
        received.startdate = c.start;
        received.enddate = c.end;
        auto unit = std::make_shared<CUserUnit>();
        unit->code = kUnit1;
        unit->nState = 1;
        // The states differ from the stored ones and w03 is new. This separates what is taken over
        // from the received state from what may be kept from the old rows.
        unit->words = {{"pep3a_w01", 1, "", 0}, {"pep3a_w02", 1, "", 0}, {"pep3a_w03", 0, "", 0}};
        received.units.emplace(unit->code, unit);
        Session()->SaveUnits(received);

        // The inner query sorts the rows so that the joined text has a fixed order. When the days
        // are kept, w01 has its day and mark again and w02 its day, while the new w03 stays
        // without either.
        EXPECT_EQ(Text("select group_concat(code || ' ' || study_date || ' ' || task_status, ',') from "
                       "(select * from WordInfo order by code)"),
                  c.kept ? "pep3a_w01 2013-05-06 1,pep3a_w02 2013-05-07 0,pep3a_w03  0"
                         : "pep3a_w01  0,pep3a_w02  0,pep3a_w03  0");
        EXPECT_EQ(WordStates(kUnit1), (std::vector<int>{1, 1, 0}));  // the states are the received ones
    }
}

// Word rows carry a unit code but no textbook code, so two textbooks that
// share a unit code share its rows; a received state of one must not wipe
// the other's unit.
TEST_F(CUserBookTest, SavingOneTextbooksUnitsKeepsAnotherTextbooksUnitOfTheSameCode) {
    const std::string shared = "shared_unit_0001";
    AddBook(kBook, 0, 1);
    AddUnit(kBook, shared, 1, 1, {"mine_1"}, {1});
    AddBook("other", 0, 0);
    // The other textbook's count of 2 and its words with states 1 and 0 are the values that must
    // come through untouched.
    AddUnit("other", shared, 2, 1, {"theirs_1", "theirs_2"}, {1, 0});

    tagUserBook received;
    received.code = kBook;
    auto unit = std::make_shared<CUserUnit>();
    unit->code = shared;
    unit->nhasstudycount = 2;
    // The received state takes mine_1 from 1 back to 0 and adds mine_2. What arrives wins, even
    // where it is lower than what is stored.
    unit->words = {{"mine_1", 0, "", 0}, {"mine_2", 1, "", 0}};
    received.units.emplace(unit->code, unit);
    Session()->SaveUnits(received);

    // The unit row of the other textbook is told apart by bookcode, its words only by their own
    // codes, since both sets hang on the same unit code.
    EXPECT_EQ(Int("select count(*) from UnitInfo where code=? and bookcode='other'", {shared}), 1);
    EXPECT_EQ(Int("select nHasStduyedCount from UnitInfo where code=? and bookcode='other'", {shared}), 2);
    EXPECT_EQ(Int("select nHasStduyedCount from UnitInfo where code=? and bookcode=?", {shared, kBook}), 2);
    EXPECT_EQ(Text("select group_concat(code || '=' || nState) from (select * from WordInfo where code like "
                   "'theirs%' order by code)"),
              "theirs_1=1,theirs_2=0");
    EXPECT_EQ(Text("select group_concat(code || '=' || nState) from (select * from WordInfo where code like "
                   "'mine%' order by code)"),
              "mine_1=0,mine_2=1");
}

TEST_F(CUserBookTest, DeleteBookRemovesTheWordsOfItsUnitsToo) {
    AddUsualBook();
    // A second textbook with its own unit and word shows that the removal is limited to the given
    // code.
    AddBook("wy7a", 0, 0);
    AddUnit("wy7a", "wy7a_unit_00001", 0, 0, {"wy7a_w1"}, {0});
    Session()->DeleteBook(kBook);
    EXPECT_EQ(Text("select group_concat(code) from BookInfo"), "wy7a");
    EXPECT_EQ(Text("select group_concat(code) from UnitInfo"), "wy7a_unit_00001");
    // Words carry no textbook code, so they have to be found through the units of the textbook
    // before those units are gone.
    EXPECT_EQ(Text("select group_concat(code) from WordInfo"), "wy7a_w1");
    // Only the rows go; the textbook file stays on the disk.
    EXPECT_TRUE(fs::exists(BokPath(kBook)));
}

TEST_F(CUserBookTest, SingleRowReplacementsKeepOneRowPerKey) {
    auto session = Session();
    tagUserBookInfo info;
    info.code = kBook;
    // Saved first with the default values and then with others. One row with the second values
    // means that the save replaces instead of adding.
    session->SaveUserBook_BookInfo(info);
    info.nState = 2;
    info.iscurrent = 1;
    info.last_study_date = ParseTime("2013-05-01 12:00:00");
    session->SaveUserBook_BookInfo(info);
    CUserUnit unit;
    unit.code = kUnit1;
    unit.nScore = -1;
    unit.startdate = "2013-05-01";  // a new unit row has no plan
    session->SaveUserBook_UnitInfo(kBook, unit);
    session->SaveUserBook_UnitInfo(kBook, unit);
    session->SaveUserBook_WordInfo(kUnit1, "pep3a_w01", 0);
    session->SaveUserBook_WordInfo(kUnit1, "pep3a_w01", 1);

    EXPECT_EQ(Int("select count(*) from BookInfo"), 1);
    EXPECT_EQ(Text("select nState || '|' || iscurrent || '|' || last_study_date from BookInfo"),
              "2|1|2013-05-01 12:00:00");
    EXPECT_EQ(Int("select count(*) from UnitInfo"), 1);
    // The score of -1 is stored as it is, and the plan day set on the unit is dropped, which
    // leaves two empty fields between the bars.
    EXPECT_EQ(Text("select nScore || '|' || test_date || '|' || startdate || '|' || bookcode from UnitInfo"),
              "-1|||pep3a");
    EXPECT_EQ(WordStates(kUnit1), std::vector<int>{1});
}

// ---- Transactions, errors and threads ----

TEST_F(CUserBookTest, AFailingTransactionStoresNothingOfItsBody) {
    auto session = Session();
    tagUserBookInfo info;
    info.code = kBook;
    // InTransaction runs the body, rolls back when it throws, and answers false. The exception
    // does not reach the caller, so the result must be checked.
    EXPECT_FALSE(session->InTransaction([&] {
        session->SaveUserBook_BookInfo(info);
        session->SaveUserBook_WordInfo(kUnit1, "pep3a_w01", 0);
        // Thrown after two successful saves, so there is something to take back.
        throw std::runtime_error("the received state is broken");
    }));
    EXPECT_EQ(Int("select count(*) from BookInfo"), 0);
    EXPECT_EQ(Int("select count(*) from WordInfo"), 0);
    // The saves themselves succeed, so the single report is for the exception.
    EXPECT_EQ(Reports().size(), 1u);

    // A second transaction shows that the failed one was really ended: otherwise this one could
    // not begin, or would not be committed.
    EXPECT_TRUE(session->InTransaction([&] { session->SaveUserBook_BookInfo(info); }));
    EXPECT_EQ(Int("select count(*) from BookInfo"), 1);
}

TEST_F(CUserBookTest, AStatementErrorRollsTheReceivedStateBackAndIsShown) {
    AddUsualBook();
    ForbidWordWrites();
    // This textbook has no words and sorts first, so the triggers do not stop it. Its absence
    // afterwards shows that one transaction covers all the received textbooks, not one for each.
    tagUserBook first;
    first.code = "aaa";
    tagUserBook second;
    second.code = kBook;
    second.nState = 2;
    auto unit = std::make_shared<CUserUnit>();
    unit->code = kUnit1;
    unit->words = {{"pep3a_w01", 1, "", 0}};
    second.units.emplace(unit->code, unit);

    Session()->SaveUnitsTransaction({{"aaa", first}, {kBook, second}});

    ASSERT_EQ(boxes_->Requests().size(), 1u);
    EXPECT_EQ(boxes_->Requests()[0].text, StatementErrorMessage(SQLITE_CONSTRAINT));
    EXPECT_TRUE(HasReport(kWordsReadOnly));
    EXPECT_EQ(Text("select group_concat(code) from BookInfo"), kBook);
    // The new state 2 was taken back too, and both old unit rows are there again.
    EXPECT_EQ(Int("select nState from BookInfo"), 0);
    EXPECT_EQ(Int("select count(*) from UnitInfo"), 2);
}

TEST_F(CUserBookTest, AStatementOnAClosedDatabaseIsShownNotThrown) {
    // No database is opened, so the error comes from the wrapper and not from SQLite, and carries
    // the wrapper's own code, 1000. It is still reported and shown like any other statement error.
    CUserBook book;
    EXPECT_NO_THROW(book.SetScore(kUnit1, 50));
    ASSERT_EQ(boxes_->Requests().size(), 1u);
    EXPECT_EQ(boxes_->Requests()[0].text, StatementErrorMessage(SqliteError::kWrapperCode));
    EXPECT_TRUE(HasReport("CPPSQLITE_ERROR[1000]: Database not open"));
}

// The worker's transaction fails after the window thread's statement was
// issued: that statement must not have joined the transaction and gone back
// with it.
TEST_F(CUserBookTest, StatementsOfAnotherThreadNeverFallIntoATransaction) {
    AddUsualBook();
    auto session = Session();
    // Tells the main thread that the worker is inside its transaction; it is atomic because both
    // threads use it without a lock.
    std::atomic<bool> inside{false};
    std::thread worker([&] {
        session->InTransaction([&] {
            tagUserBookInfo info;
            info.code = kBook;
            info.nState = 1;
            session->SaveUserBook_BookInfo(info);
            // Set after the first write, so the main thread goes on only when there is an open
            // transaction it could fall into.
            inside = true;
            // Holds the transaction open long enough for SetScore to arrive while it runs. The
            // call then has to wait for the rollback.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            throw std::runtime_error("the received state is broken");
        });
    });
    while (!inside) std::this_thread::yield();
    // Both threads use the same session and so the same connection, where SQLite would make this
    // statement part of the open transaction. The session's lock has to keep it out.
    session->SetScore(kUnit1, 77);
    worker.join();

    // Had the statement joined the transaction, the rollback would have put the score back to 0.
    // The textbook state of 0 below shows that the rollback did take place.
    EXPECT_EQ(UnitInt("nScore"), 77);
    EXPECT_EQ(Int("select nState from BookInfo where code=?", {kBook}), 0);
    // Waiting for the other thread must not surface as an error to the user.
    EXPECT_TRUE(boxes_->Requests().empty());
}

}  // namespace
