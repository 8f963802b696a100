#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "tests/data/db_fixture.h"
#include "data/db/StatementError.h"
#include "tests/common/ReportLog.h"

namespace {

using dbtest::LocalTime;

// Bytes 0, 1, ..., 250, 0, 1, ...: zeros all through.
std::vector<std::uint8_t> Sound(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<std::uint8_t>(k % 251);
    return bytes;
}

std::vector<std::string> Codes(const std::vector<tagMemoryUnfamiliarWordInfo>& words) {
    std::vector<std::string> codes;
    for (const auto& word : words) codes.push_back(word.Code);
    return codes;
}

// ---- Unfamiliar-word book ----

struct WordRow {
    WordRow(std::string code_, std::string unit_, int nSign_ = 0, int flag_ = 0,
            std::vector<std::uint8_t> sound_ = {}, int size_ = 0, std::string addDate_ = "2013-05-06 08:30:00")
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
    std::string addDate;
};

class WordBookStatements : public ::testing::Test {
protected:
    WordBookStatements() { db.OpenUnfamiliarWordsDb(dir.File("UnfamiliarWordsInfo.db")); }

    void Add(const WordRow& row) {
        ASSERT_EQ(db.ExecDML("insert into UnfamiliarWords values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                             {7, row.code, 4, row.flag, row.addDate, "2013-05-10 08:30:00", "spell " + row.code,
                              "ˈæpl", "ph", "苹果", "a fruit", row.unit, row.sound,
                              static_cast<std::int64_t>(row.size), 3, 12, row.nSign, 2, "&#230;pl"}),
                  1);
    }

    platform::ScopedTimeZone tz{"CST-8"};
    dbtest::TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

struct CountCase {
    const char* what;
    std::function<int(CDBAccess&)> count;
    int expected;  // with kCountRows stored; 0 on an empty table
};

const std::vector<WordRow> kCountRows{
    {"W1", "U1", 0}, {"W2", "U1", 1}, {"W3", "U1", 2, 2}, {"W4", "U2", 0}, {"W1", "U2", 0}, {"W5", "U1", 0},
};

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

TEST_F(WordBookStatements, CountsOfStoredRows) {
    for (const WordRow& row : kCountRows) Add(row);
    for (const CountCase& c : kCountCases) EXPECT_EQ(c.count(db), c.expected) << c.what;
    EXPECT_EQ(Codes(db.GetUnitSecondWords("U1")), (std::vector<std::string>{"W1", "W2", "W5"}));
    EXPECT_EQ(Codes(db.GetUnitSecondWords("U2")), (std::vector<std::string>{"W4", "W1"}));
    EXPECT_EQ(Codes(db.GetAllUnfamiliarWords()), (std::vector<std::string>{"W1", "W2", "W3", "W4", "W1", "W5"}));
}

TEST_F(WordBookStatements, RowLoadsIntoEveryField) {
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
    for (const std::size_t size : {std::size_t{0}, std::size_t{3000}}) {
        SCOPED_TRACE(size);
        db.ExecDML("delete from UnfamiliarWords");
        Add({"W1", "U1"});
        const std::vector<std::uint8_t> sound = Sound(size);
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
    const Case cases[] = {
        {3000, 3000, 3000}, {3000, 1000, 1000}, {3000, 5000, 3000}, {3000, 0, 0}, {3000, -4, 0}, {0, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " bytes, Size " + std::to_string(c.sizeColumn));
        db.ExecDML("delete from UnfamiliarWords");
        Add({"W1", "U1", 0, 0, Sound(c.stored), c.sizeColumn});
        const tagMemoryUnfamiliarWordInfo word = std::move(db.GetAllUnfamiliarWords().at(0));
        EXPECT_EQ(word.Size, static_cast<std::int32_t>(c.loaded));
        const std::vector<std::uint8_t> all = Sound(c.stored);
        EXPECT_EQ(word.Sound, std::vector<std::uint8_t>(all.begin(), all.begin() + static_cast<long>(c.loaded)));
    }
}

TEST_F(WordBookStatements, ReviewTimeThatIsNoTimeRaises) {
    Add({"W1", "U1"});
    Add({"W2", "U1", 0, 0, {}, 0, "soon"});
    EXPECT_THROW(db.GetAllUnfamiliarWords(), BadTimeText);
    EXPECT_THROW(db.GetUnitSecondWords("U1"), BadTimeText);
}

TEST_F(WordBookStatements, QueriesOnAMissingTableRaiseWithoutABox) {
    CDBAccess logDb;
    logDb.OpenLogDb(dir.File("log.db"));
    EXPECT_THROW(logDb.GetAllUnfamiliarWords(), SqliteError);
    EXPECT_THROW(logDb.GetUnitSecondWords("U1"), SqliteError);
    for (const CountCase& c : kCountCases) EXPECT_THROW(c.count(logDb), SqliteError) << c.what;
    EXPECT_TRUE(boxes->Requests().empty());
}

// ---- Logs ----

class LogStatements : public ::testing::Test {
protected:
    LogStatements() { db.OpenLogDb(dir.File("log.db")); }

    platform::ScopedTimeZone tz{"CST-8"};
    dbtest::TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

TEST_F(LogStatements, InsertedRowsComeBackInOrder) {
    EXPECT_TRUE(db.InsertStudyLog(7, LocalTime(2013, 5, 6, 8, 30, 5), 600, 1, 20));
    EXPECT_TRUE(db.InsertStudyLog(7, LocalTime(2013, 5, 6, 9, 0), 30, 4, 3));
    EXPECT_TRUE(db.InsertTestLog(7, LocalTime(2013, 5, 6, 9, 15), 125, "B'1", "B'1-U2", 95));
    std::vector<tagStudyLogInfo> study(1);  // entries already there stay
    std::vector<tagTestLogInfo> tests;
    db.GetLogs(study, tests);
    ASSERT_EQ(study.size(), 3u);
    EXPECT_EQ(study[1].StartTime, "2013-05-06 08:30:05");
    EXPECT_EQ(study[1].StudyTimeLen, "600");
    EXPECT_EQ(study[1].Type, 1);
    EXPECT_EQ(study[1].WordCount, 20);
    EXPECT_EQ(study[2].StartTime, "2013-05-06 09:00:00");
    EXPECT_EQ(study[2].Type, 4);
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].StartTime, "2013-05-06 09:15:00");
    EXPECT_EQ(tests[0].TestTimeLen, "125");
    EXPECT_EQ(tests[0].BookCode, "B'1");
    EXPECT_EQ(tests[0].UnitCode, "B'1-U2");
    EXPECT_EQ(tests[0].Score, 95);
    EXPECT_EQ(db.Query("select UserId from TestLog").GetIntField(0), 7);
    EXPECT_TRUE(boxes->Requests().empty());
}

TEST_F(LogStatements, EmptyLogGivesNothing) {
    std::vector<tagStudyLogInfo> study;
    std::vector<tagTestLogInfo> tests;
    db.GetLogs(study, tests);
    EXPECT_TRUE(study.empty());
    EXPECT_TRUE(tests.empty());
}

TEST_F(LogStatements, FailedInsertIsShownAndTheNextOneWorks) {
    testsupport::ReportLog reports;
    ASSERT_EQ(db.ExecDML("drop table StudyLog"), 0);
    EXPECT_FALSE(db.InsertStudyLog(7, LocalTime(2013, 5, 6), 600, 1, 20));
    const auto requests = boxes->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, StatementErrorMessage(SQLITE_ERROR));
    EXPECT_TRUE(reports.Has("SQLITE_ERROR[1]: no such table: StudyLog"));

    EXPECT_TRUE(db.InsertTestLog(7, LocalTime(2013, 5, 6), 125, "B1", "U1", 80));
    EXPECT_EQ(db.Query("select count(*) from TestLog").GetIntField(0), 1);

    std::vector<tagStudyLogInfo> study;
    std::vector<tagTestLogInfo> tests;
    EXPECT_THROW(db.GetLogs(study, tests), SqliteError);
    EXPECT_TRUE(tests.empty());  // a failing read appends nothing
    EXPECT_EQ(boxes->Requests().size(), 1u);
}

// ---- Saved accounts ----

class AccountStatements : public ::testing::Test {
protected:
    AccountStatements() { db.OpenAccountDb(dir.File("AccountInfo.db")); }

    static tagAccountInfo Account(int n, const std::string& loginTime) {
        tagAccountInfo account;
        account.USER = "user" + std::to_string(n);
        account.NICK = "nick" + std::to_string(n);
        account.UID = std::to_string(1000 + n);
        account.PWD = "pw'" + std::to_string(n) + "\"密";
        account.LastLoginTime = loginTime;
        account.UTYPE = n % 3;
        account.RemeberPWD = n % 2;
        account.AutoLogin = 1 - n % 2;
        return account;
    }

    // Login n at 2013-05-01 08:00:00 plus n hours, so a higher n is more recent.
    static std::string LoginTime(int n) {
        char text[32];
        std::snprintf(text, sizeof text, "2013-05-%02d %02d:00:00", 1 + (8 + n) / 24, (8 + n) % 24);
        return text;
    }

    dbtest::TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

TEST_F(AccountStatements, ThirtyFiveAccountsGiveTheThirtyNewest) {
    std::vector<int> order(35);
    for (int k = 0; k < 35; ++k) order[k] = (k * 13) % 35;  // saved in a scrambled order
    for (const int n : order) ASSERT_TRUE(db.SaveAccount(Account(n, LoginTime(n))));

    tagAccountTable table;
    table.count = 3;
    table.accounts[29].USER = "left over";
    db.GetAccounts(table);
    ASSERT_EQ(table.count, 30);
    for (int k = 0; k < 30; ++k) {
        const tagAccountInfo expected = Account(34 - k, LoginTime(34 - k));
        const tagAccountInfo& got = table.accounts[static_cast<std::size_t>(k)];
        EXPECT_EQ(got.USER, expected.USER) << k;
        EXPECT_EQ(got.LastLoginTime, expected.LastLoginTime) << k;
    }
    const tagAccountInfo& newest = table.accounts[0];
    EXPECT_EQ(newest.NICK, "nick34");
    EXPECT_EQ(newest.UID, "1034");
    EXPECT_EQ(newest.PWD, "pw'34\"密");  // stored and read as given
    EXPECT_EQ(newest.UTYPE, 1);
    EXPECT_EQ(newest.RemeberPWD, 0);
    EXPECT_EQ(newest.AutoLogin, 1);
}

TEST_F(AccountStatements, FewerAccountsLeaveTheRestEmpty) {
    ASSERT_TRUE(db.SaveAccount(Account(1, LoginTime(1))));
    ASSERT_TRUE(db.SaveAccount(Account(2, LoginTime(2))));
    tagAccountTable table;
    table.accounts[2].USER = "left over";
    db.GetAccounts(table);
    EXPECT_EQ(table.count, 2);
    EXPECT_EQ(table.accounts[0].USER, "user2");
    EXPECT_EQ(table.accounts[1].USER, "user1");
    EXPECT_EQ(table.accounts[2].USER, "");
}

TEST_F(AccountStatements, SavingAgainReplacesTheUsersRow) {
    ASSERT_TRUE(db.SaveAccount(Account(1, LoginTime(1))));
    ASSERT_TRUE(db.SaveAccount(Account(2, LoginTime(2))));
    tagAccountInfo again = Account(1, LoginTime(5));
    again.PWD = "new";
    ASSERT_TRUE(db.SaveAccount(again));
    tagAccountTable table;
    db.GetAccounts(table);
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.accounts[0].USER, "user1");
    EXPECT_EQ(table.accounts[0].PWD, "new");
    EXPECT_EQ(table.accounts[1].USER, "user2");
}

TEST_F(AccountStatements, FailedSaveIsShownAndKeepsTheOldRow) {
    ASSERT_TRUE(db.SaveAccount(Account(1, LoginTime(1))));
    ASSERT_EQ(db.ExecDML("create trigger refuse before insert on AccountInfo "
                         "begin select raise(abort, 'refused'); end"),
              0);
    tagAccountInfo again = Account(1, LoginTime(5));
    again.PWD = "new";
    EXPECT_FALSE(db.SaveAccount(again));
    EXPECT_EQ(boxes->Requests().size(), 1u);
    tagAccountTable table;
    db.GetAccounts(table);
    ASSERT_EQ(table.count, 1);
    EXPECT_EQ(table.accounts[0].PWD, Account(1, "").PWD);
}

TEST_F(AccountStatements, MissingTableRaisesAndLeavesTheTable) {
    ASSERT_TRUE(db.SaveAccount(Account(1, LoginTime(1))));
    tagAccountTable table;
    db.GetAccounts(table);
    ASSERT_EQ(db.ExecDML("drop table AccountInfo"), 0);
    EXPECT_THROW(db.GetAccounts(table), SqliteError);
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(table.accounts[0].USER, "user1");
}

}  // namespace
