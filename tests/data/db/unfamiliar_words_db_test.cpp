/*
 * Checks the statements that write and read the UnfamiliarWords table, against an SQLite file in a
 * temporary directory. One fixture inserts rows with its own SQL and reads them through CDBAccess,
 * so the readers are tested apart from the store functions; the other sends words through the
 * store functions first and runs once per column order. Both fix the time zone before the database
 * is opened, because dates are stored as text and compared as local times. One table of count
 * cases serves an empty book, a filled one and a database that has no such table.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/db/StatementError.h"
#include "data/db/UnfamiliarWordsDb.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "tests/common/ReportLog.h"
#include "tests/data/db_fixture.h"

namespace {

using dbtest::LocalTime;

// Bytes 0, 1, ..., 250, 0, 1, ...: zeros all through.
std::vector<std::uint8_t> Sound(std::size_t size) {
    // The pattern repeats after 251 bytes, which no power of two divides, so a block copied from a
    // wrong offset such as 256 shows up as a mismatch. Byte 250 is 250 and byte 251 is 0 again;
    // the remainder stays below 256, so the cast loses nothing.
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<std::uint8_t>(k % 251);
    return bytes;
}

// Keeps row order and duplicates, so comparing the result with a list also checks the order in
// which the rows came back.
std::vector<std::string> Codes(const std::vector<tagMemoryUnfamiliarWordInfo>& words) {
    std::vector<std::string> codes;
    for (const auto& word : words) codes.push_back(word.Code);
    return codes;
}

// ---- Unfamiliar-word book ----

struct WordRow {
    // Only code and unit must be given, so a row such as {"W3", "U1", 2, 2} sets nSign and flag
    // and leaves the rest at defaults. size is not taken from sound, which lets a test store a
    // Size that disagrees with the bytes.
    WordRow(std::string code_, std::string unit_, int nSign_ = 0, int flag_ = 0, std::vector<std::uint8_t> sound_ = {},
            int size_ = 0, std::string addDate_ = "2013-05-06 08:30:00")
        : code(std::move(code_)),
          unit(std::move(unit_)),
          nSign(nSign_),
          flag(flag_),
          sound(std::move(sound_)),
          size(size_),
          addDate(std::move(addDate_)) {}

    std::string code;
    std::string unit;
    int nSign;
    int flag;
    std::vector<std::uint8_t> sound;
    int size;  // the Size column
    // Stored as text without a check, so a test can put something here that is no time.
    std::string addDate;
};

// Each test gets a new object of this fixture, and with it a new directory and an empty book. db
// is declared last and so destroyed first, while the directory and the time zone are still in
// place.
class WordBookStatements : public ::testing::Test {
protected:
    WordBookStatements() { db.OpenUnfamiliarWordsDb(dir.File("UnfamiliarWordsInfo.db")); }

    void Add(const WordRow& row) {
        // The insert names no columns, so the 19 values must stand in the order of the table as
        // the program makes it, from UserId to phonetic. It would fill the wrong fields in a file
        // with reversed columns. The literals here are what RowLoadsIntoEveryField expects back.
        ASSERT_EQ(db.ExecDML("insert into UnfamiliarWords values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                             {7, row.code, 4, row.flag, row.addDate, "2013-05-10 08:30:00", "spell " + row.code, "ˈæpl",
                              "ph", "苹果", "a fruit", row.unit, row.sound, static_cast<std::int64_t>(row.size), 3, 12,
                              row.nSign, 2, "&#230;pl"}),
                  1);
    }

    // In this notation the sign counts westwards, so CST-8 is eight hours ahead of UTC, with no
    // daylight saving.
    platform::ScopedTimeZone tz{"CST-8"};
    dbtest::TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

// Every count is brought to an int, with yes or no as 1 or 0, so that one loop can run all the
// cases against any database.
struct CountCase {
    const char* what;
    std::function<int(CDBAccess&)> count;
    int expected;  // with kCountRows stored; 0 on an empty table
};

// The rows are picked so that each filter matters: W1 is in two units, U1 has the marks 0, 1 and
// 2, and W3 also carries flag 2. In U1, mark 0 alone gives W1 and W5, and marks 0 and 1 give W1,
// W2 and W5.
const std::vector<WordRow> kCountRows{
    {"W1", "U1", 0}, {"W2", "U1", 1}, {"W3", "U1", 2, 2}, {"W4", "U2", 0}, {"W1", "U2", 0}, {"W5", "U1", 0},
};

// The last case hands over a word that contains quotes. It must be compared as plain text and
// match nothing; pasted into the SQL, it would make the condition true for every stored row.
const std::vector<CountCase> kCountCases{
    {"all rows", [](CDBAccess& db) { return db.GetUnfamiliarWordCount(); }, 6},
    {"second study of U1 (mark 0 only)", [](CDBAccess& db) { return db.GetSecondWordsCount("U1"); }, 2},
    {"second study of U2", [](CDBAccess& db) { return db.GetSecondWordsCount("U2"); }, 2},
    {"second study of U3", [](CDBAccess& db) { return db.GetSecondWordsCount("U3"); }, 0},
    {"second words of U1 (marks 0 and 1)",
     [](CDBAccess& db) { return static_cast<int>(db.GetUnitSecondWords("U1").size()); }, 3},
    {"rows of W1", [](CDBAccess& db) { return db.UnfamiliarWordExists("W1"); }, 2},
    {"rows of W3 (deleted, still stored)", [](CDBAccess& db) { return db.UnfamiliarWordExists("W3"); }, 1},
    {"rows of W9", [](CDBAccess& db) { return db.UnfamiliarWordExists("W9"); }, 0},
    {"W1 is unfamiliar", [](CDBAccess& db) { return db.IsUnfamiliarWord("W1") ? 1 : 0; }, 1},
    {"W9 is unfamiliar", [](CDBAccess& db) { return db.IsUnfamiliarWord("W9") ? 1 : 0; }, 0},
    {"'W1' or 1=1 is unfamiliar", [](CDBAccess& db) { return db.IsUnfamiliarWord("W1' or '1'='1") ? 1 : 0; }, 0},
};

TEST_F(WordBookStatements, CountsOfAnEmptyTableAreZero) {
    for (const CountCase& c : kCountCases) EXPECT_EQ(c.count(db), 0) << c.what;
    EXPECT_TRUE(db.GetAllUnfamiliarWords().empty());
}

// The lists show what the counts cannot: rows come in the order of insertion, so U2 gives W4
// before W1, and the full list still holds W3, which the unit list leaves out.
TEST_F(WordBookStatements, CountsOfStoredRows) {
    for (const WordRow& row : kCountRows) Add(row);
    for (const CountCase& c : kCountCases) EXPECT_EQ(c.count(db), c.expected) << c.what;
    EXPECT_EQ(Codes(db.GetUnitSecondWords("U1")), (std::vector<std::string>{"W1", "W2", "W5"}));
    EXPECT_EQ(Codes(db.GetUnitSecondWords("U2")), (std::vector<std::string>{"W4", "W1"}));
    EXPECT_EQ(Codes(db.GetAllUnfamiliarWords()), (std::vector<std::string>{"W1", "W2", "W3", "W4", "W1", "W5"}));
}

TEST_F(WordBookStatements, RowLoadsIntoEveryField) {
    // Size equals the number of bytes here, so the sound is loaded whole; cutting by Size has its
    // own test.
    Add({"W1", "U1", 1, 0, Sound(10), 10});
    const std::vector<tagMemoryUnfamiliarWordInfo> words = db.GetAllUnfamiliarWords();
    ASSERT_EQ(words.size(), 1u);
    const tagMemoryUnfamiliarWordInfo& word = words[0];
    EXPECT_EQ(word.Code, "W1");
    EXPECT_EQ(word.State, 4);
    EXPECT_EQ(word.Flag, 0);
    EXPECT_EQ(word.AddDate, LocalTime(2013, 5, 6, 8, 30));
    EXPECT_EQ(word.NextReviewDate, LocalTime(2013, 5, 10, 8, 30));
    EXPECT_EQ(word.Spell, "spell W1");
    EXPECT_EQ(word.Pronunciation, "ˈæpl");
    EXPECT_EQ(word.Phoneme, "ph");
    EXPECT_EQ(word.Chinese, "苹果");
    EXPECT_EQ(word.Profile, "a fruit");
    EXPECT_EQ(word.UnitCode, "U1");
    EXPECT_EQ(word.Size, 10);
    EXPECT_EQ(word.Sound, Sound(10));
    EXPECT_EQ(word.Study_Count, 3);
    EXPECT_EQ(word.Hard_Count, 12);
    EXPECT_EQ(word.nSign, 1);
    EXPECT_EQ(word.Local_Study_Count, 2);
    EXPECT_EQ(word.phonetic, "&#230;pl");
}

// Sounds as the instant-word store writes them, through UpdateBlob.
TEST_F(WordBookStatements, SoundsSurviveStoreAndLoad) {
    // The empty sound is a case of its own: the row must load with Size 0 and no bytes, not fail.
    for (const std::size_t size : {std::size_t{0}, std::size_t{3000}}) {
        SCOPED_TRACE(size);
        db.ExecDML("delete from UnfamiliarWords");
        // The row starts without a sound and with Size 0, so bytes found later can only come from
        // UpdateBlob.
        Add({"W1", "U1"});
        const std::vector<std::uint8_t> sound = Sound(size);
        // The blob is bound once and used twice: SQLite works out Size from the same ?1 that it
        // stores, so the two columns cannot disagree. For a blob, length() counts bytes.
        db.UpdateBlob("update UnfamiliarWords set Sound=?1, Size=length(?1) where Code=?2", sound, "W1");
        const std::vector<tagMemoryUnfamiliarWordInfo> words = db.GetAllUnfamiliarWords();
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(words[0].Size, static_cast<std::int32_t>(size));
        EXPECT_EQ(words[0].Sound, sound);
    }
}

TEST_F(WordBookStatements, SizeColumnCutsTheSoundButNeverBeyondItsBytes) {
    struct Case {
        std::size_t stored;
        int sizeColumn;
        std::size_t loaded;
    };
    // The loaded length is the smaller of the stored bytes and Size, with a negative Size taken as
    // 0. So 3000 bytes with Size 1000 give the first 1000, Size 5000 gives all 3000, and Size -4
    // gives none.
    const Case cases[] = {
        {3000, 3000, 3000}, {3000, 1000, 1000}, {3000, 5000, 3000}, {3000, 0, 0}, {3000, -4, 0}, {0, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " bytes, Size " + std::to_string(c.sizeColumn));
        db.ExecDML("delete from UnfamiliarWords");
        Add({"W1", "U1", 0, 0, Sound(c.stored), c.sizeColumn});
        // at(0) raises on an empty list, where [0] would be undefined.
        const tagMemoryUnfamiliarWordInfo word = std::move(db.GetAllUnfamiliarWords().at(0));
        // The field holds the length really loaded, not the column's value: 3000 where the column
        // says 5000.
        EXPECT_EQ(word.Size, static_cast<std::int32_t>(c.loaded));
        const std::vector<std::uint8_t> all = Sound(c.stored);
        EXPECT_EQ(word.Sound, std::vector<std::uint8_t>(all.begin(), all.begin() + static_cast<long>(c.loaded)));
    }
}

TEST_F(WordBookStatements, ReviewTimeThatIsNoTimeRaises) {
    Add({"W1", "U1"});
    // "soon" lands in the column loaded as AddDate. W1 before it is in order, yet both readers
    // raise rather than return a shorter list.
    Add({"W2", "U1", 0, 0, {}, 0, "soon"});
    EXPECT_THROW(db.GetAllUnfamiliarWords(), BadTimeText);
    EXPECT_THROW(db.GetUnitSecondWords("U1"), BadTimeText);
}

TEST_F(WordBookStatements, QueriesOnAMissingTableRaiseWithoutABox) {
    // The log database has no UnfamiliarWords table, so each statement fails in SQLite. The
    // readers report this by exception alone; showing a message is left to the caller.
    CDBAccess logDb;
    logDb.OpenLogDb(dir.File("log.db"));
    EXPECT_THROW(logDb.GetAllUnfamiliarWords(), SqliteError);
    EXPECT_THROW(logDb.GetUnitSecondWords("U1"), SqliteError);
    for (const CountCase& c : kCountCases) EXPECT_THROW(c.count(logDb), SqliteError) << c.what;
    EXPECT_TRUE(boxes->Requests().empty());
}

// ---- Columns in another order ----

// The book as the program makes it, or with the table's columns in reverse
// order (a file made by another program): the instant-word store, the
// sign-in and the readers take the columns by name, so both give the same.
class WordBookColumnOrder : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The reversed file has to exist before the open, which then keeps the tables it finds.
        // The test checks this through the first column's name.
        if (GetParam()) dbtest::MakeFileWithColumnsReversed(Path(), schemas::UnfamiliarWordsDb());
        db.OpenUnfamiliarWordsDb(Path());
    }
    std::string Path() const { return dir.File("UnfamiliarWordsInfo.db"); }

    // The values must match those in ExpectWord, so change both together. Local_Study_Count is not
    // set here, which is why ExpectWord takes it as an argument.
    static std::shared_ptr<tagMemoryUnfamiliarWordInfo> Word(const std::string& code, std::size_t soundBytes) {
        auto word = std::make_shared<tagMemoryUnfamiliarWordInfo>();
        word->Code = code;
        word->Spell = "spell " + code;
        word->Pronunciation = "ˈæpl";
        word->Phoneme = "ph";
        word->Chinese = "苹果";
        word->Profile = "a fruit";
        word->UnitCode = "U1";
        word->phonetic = "&#230;pl";
        word->State = 4;
        word->Flag = 0;
        word->nSign = 1;
        word->Study_Count = 3;
        word->Hard_Count = 12;
        word->AddDate = LocalTime(2013, 5, 6, 8, 30);
        word->NextReviewDate = LocalTime(2013, 5, 10, 8, 30);
        word->Sound = Sound(soundBytes);
        word->Size = static_cast<std::int32_t>(soundBytes);
        return word;
    }

    // Leaves Sound and Size to the caller, because rows listed without sound have a Size but no
    // bytes.
    static void ExpectWord(const tagMemoryUnfamiliarWordInfo& word, const std::string& code, int localStudyCount) {
        SCOPED_TRACE(code);
        EXPECT_EQ(word.Code, code);
        EXPECT_EQ(word.Spell, "spell " + code);
        EXPECT_EQ(word.Pronunciation, "ˈæpl");
        EXPECT_EQ(word.Phoneme, "ph");
        EXPECT_EQ(word.Chinese, "苹果");
        EXPECT_EQ(word.Profile, "a fruit");
        EXPECT_EQ(word.UnitCode, "U1");
        EXPECT_EQ(word.phonetic, "&#230;pl");
        EXPECT_EQ(word.State, 4);
        EXPECT_EQ(word.Flag, 0);
        EXPECT_EQ(word.nSign, 1);
        EXPECT_EQ(word.Study_Count, 3);
        EXPECT_EQ(word.Hard_Count, 12);
        EXPECT_EQ(word.Local_Study_Count, localStudyCount);
        EXPECT_EQ(word.AddDate, LocalTime(2013, 5, 6, 8, 30));
        EXPECT_EQ(word.NextReviewDate, LocalTime(2013, 5, 10, 8, 30));
    }

    platform::ScopedTimeZone tz{"CST-8"};
    dbtest::TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

TEST_P(WordBookColumnOrder, WordsAreWrittenAndReadByColumnName) {
    // Proves that the file has the wanted column order; without this, both runs could pass on the
    // same layout.
    EXPECT_EQ(dbtest::FirstColumn(Path(), "UnfamiliarWords"), GetParam() ? "phonetic" : "UserId");
    // One word met in a session, stored again with the account's words; one
    // that only the account has.
    tagMemoryUnfamiliarWordInfo instant = *Word("W1", 0);
    // W1 goes in first without a sound. The account's W1 must then replace that row instead of
    // adding another, so two rows are expected, not three, and W1 has 300 bytes.
    unfamiliarwordsdb::StoreWord(db, instant, 1, "7");
    unfamiliarwordsdb::StoreServiceWords(db, {Word("W1", 300), Word("W2", 40)}, "7");

    const std::vector<tagMemoryUnfamiliarWordInfo> words = db.GetAllUnfamiliarWords();
    ASSERT_EQ(words.size(), 2u);
    ExpectWord(words[0], "W1", 0);
    EXPECT_EQ(words[0].Sound, Sound(300));
    EXPECT_EQ(words[0].Size, 300);
    ExpectWord(words[1], "W2", 0);
    EXPECT_EQ(words[1].Sound, Sound(40));

    // Rows listed this way keep Size while Sound stays empty, and that Size is what LoadSound is
    // given to fetch the bytes of a single word.
    const std::vector<tagMemoryUnfamiliarWordInfo> listed = unfamiliarwordsdb::LoadRowsWithoutSound(db);
    ASSERT_EQ(listed.size(), 2u);
    ExpectWord(listed[0], "W1", 0);
    EXPECT_EQ(listed[0].Size, 300);
    EXPECT_TRUE(listed[0].Sound.empty());
    EXPECT_EQ(unfamiliarwordsdb::LoadSound(db, "W2", listed[1].Size), Sound(40));
    EXPECT_EQ(Codes(db.GetUnitSecondWords("U1")), (std::vector<std::string>{"W1", "W2"}));
    // The account is passed as the text "7" and read back from UserId as the number 7.
    EXPECT_EQ(db.Query("select UserId from UnfamiliarWords where Code='W2'").GetIntField(0), 7);
    EXPECT_TRUE(boxes->Requests().empty());
}

// Bool() runs the suite with false and then true; the function turns that into a readable suffix
// for the test names.
INSTANTIATE_TEST_SUITE_P(Files, WordBookColumnOrder, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "reversed" : "asMade"); });

}  // namespace
