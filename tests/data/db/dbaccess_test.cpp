/*
 * Tests the database class from opening a file to statements, transactions and blobs. The openers
 * run over a table of five files, each with its open method, its expected creating statements and
 * its flag, and results are read back through a separate connection so that the file itself is
 * judged. ExecDML turns an SQL error into -1, a message box and a report, while Exec, Query and
 * UpdateBlob throw. Transaction tests use a second connection that sees only committed rows.
 * Message boxes are recorded where a test needs to know whether one was shown.
 */
#include "data/db/DBAccess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/db/StatementError.h"
#include "platform/MessageBox.h"
#include "tests/common/ReportLog.h"
#include "tests/common/TempDir.h"

namespace {

using testsupport::TempDir;

// Binary mode keeps the bytes as they are on platforms that translate line ends.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary that replaces any old contents and closes at the end of the
    // statement, so the bytes are in the file before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

using Tables = std::vector<std::pair<std::string, std::string>>;  // name, creating text

// The tables of a file as its schema records them, in creation order, read
// through a connection of the test's own.
Tables StoredTables(const std::string& path) {
    SqliteDatabase db;
    db.Open(path);
    Tables tables;
    for (SqliteQuery row = db.Query("select name, sql from sqlite_master where type='table' order by rowid");
         !row.Eof(); row.NextRow()) {
        tables.emplace_back(row.GetStringField(0), row.GetStringField(1));
    }
    return tables;
}

// SQLite keeps a creating statement without the blanks and the semicolon
// that end it.
std::string AsStored(std::string sql) {
    while (!sql.empty() && (sql.back() == ' ' || sql.back() == ';')) sql.pop_back();
    return sql;
}

// ---- The five files and their tables ----

const std::string kLogIndent = std::string(7, '\t') + "  ";

// One row of the opener tests. The two function pointers let the same test bodies run for all five
// files without a switch on the name.
struct SchemaCase {
    const char* file;
    // Called as (db.*open)(path) on the object under test.
    void (CDBAccess::*open)(const std::string&);
    std::span<const TableSchema> (*schema)();
    Tables tables;  // the exact creating statements, in order
    // What Flag() must return once the file is open; a fresh object returns 0.
    int flag;
};

// Makes a failing case print its file name instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const SchemaCase& c) {
    return out << c.file;
}

// The statements are compared character by character, so column spellings, blanks and the closing
// semicolons of the log tables all count. kLogIndent has to stay above this table, because objects
// in one source file are initialised from top to bottom.
const std::vector<SchemaCase> kSchemaCases{
    {"AccountInfo.db",
     &CDBAccess::OpenAccountDb,
     &schemas::AccountDb,
     {{"AccountInfo",
       "CREATE TABLE [AccountInfo] ( [UID] CHAR(50), [USER] CHAR(30),[NICK] CHAR(50), [PWD] CHAR(1024),"
       "[LastLoginTime] DATETIME,[UTYPE] INT(4), [RemeberPWD] INT(4), [AutoLogin] INT(4)) "}},
     0},
    {"userbook.db",
     &CDBAccess::OpenUserBookDb,
     &schemas::UserBookDb,
     {{"BookInfo",
       "CREATE TABLE [BookInfo] ( [code] CHAR(50), [nState] INT(4),[iscurrent] INT(4),"
       "[last_study_date] DATATIME, [startdate] CHAR(30), [enddate] CHAR(30))"},
      {"UnitInfo",
       "CREATE TABLE [UnitInfo] ( [code] CHAR(50), [nHasStduyedCount] INT(4),[nState] INT(4),[nScore] INT(4),"
       "[test_date] DATATIME,[last_study_date] DATATIME,[bookcode] CHAR(50), [startdate] CHAR(30), "
       "[enddate] CHAR(30))"},
      {"WordInfo",
       "CREATE TABLE [WordInfo] ( [code] CHAR(50), [nState] INT(4),[unitcode] CHAR(50),[study_date] DATATIME,"
       "[task_status] INT(4))"}},
     1},
    {"book.db",
     &CDBAccess::OpenBookDb,
     &schemas::BookDb,
     {{"BookInfo",
       "CREATE TABLE [BookInfo] ([name] CHAR(50), [code] CHAR(50), [grade] CHAR(20), [pressname] CHAR(20), "
       "[typename] CHAR(20), [unitcount] CHAR(20), [ver] CHAR(50))"}},
     1},
    {"UnfamiliarWordsInfo.db",
     &CDBAccess::OpenUnfamiliarWordsDb,
     &schemas::UnfamiliarWordsDb,
     {{"UnfamiliarWords",
       "CREATE TABLE [UnfamiliarWords] ([UserId] INT(11),[Code] VARCHAR(20),[State] INT(11),[Flag] INT(11),"
       "[AddDate] DATE,[NextReviewDate] DATE,[Spell] VARCHAR(50),[Pronunciation] VARCHAR(50),"
       "[Phoneme] VARCHAR(50),[Chinese] VARCHAR(50),[Profile] VARCHAR(50),[UnitCode] VARCHAR(50),"
       "[Sound] BLOB,[Size] INT(11),[Study_Count] INT(11),[Hard_Count] INT(11),[nSign] INT(11),"
       "[Local_Study_Count] INT(11),[phonetic] VARCHAR(50)) "}},
     0},
    {"log.db",
     &CDBAccess::OpenLogDb,
     &schemas::LogDb,
     {{"StudyLog", "CREATE TABLE [StudyLog] (" + kLogIndent + "[UserId] INT NOT NULL, " + kLogIndent +
                       "[StartTime] DATETIME NOT NULL, " + kLogIndent + "[StudyTimeLen] INT NOT NULL, " + kLogIndent +
                       "[Type] INT," + kLogIndent + "[WordCount] INT);"},
      {"TestLog", "CREATE TABLE [TestLog] (" + kLogIndent + "[UserId] INT NOT NULL, " + kLogIndent +
                      "[StartTime] DATETIME NOT NULL, " + kLogIndent + "[TestTimeLen] INT NOT NULL, " + kLogIndent +
                      "[BookCode] CHAR(20) NOT NULL," + kLogIndent + "[UnitCode] CHAR(20) NOT NULL," + kLogIndent +
                      "[Score] INT);"}},
     0},
};

class Opener : public ::testing::TestWithParam<SchemaCase> {
protected:
    std::string Path() const { return dir.File(GetParam().file); }
    // Takes the database as an argument because some tests open the same path with two objects in
    // turn.
    void Open(CDBAccess& db) const { (db.*GetParam().open)(Path()); }

    TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
};

// Compares the schema held in the program, with no file involved, so a changed statement is told
// apart from a fault in creating the tables.
TEST_P(Opener, CreatingStatementsAreExact) {
    const std::span<const TableSchema> schema = GetParam().schema();
    // Stops the test on a different count, since the loop indexes both lists with the same i.
    ASSERT_EQ(schema.size(), GetParam().tables.size());
    for (std::size_t i = 0; i < schema.size(); ++i) {
        EXPECT_EQ(schema[i].name, GetParam().tables[i].first);
        EXPECT_EQ(schema[i].createSql, GetParam().tables[i].second);
    }
}

TEST_P(Opener, NewFileGetsExactlyItsTables) {
    CDBAccess db;
    EXPECT_EQ(db.Flag(), 0);
    Open(db);
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(db.Flag(), GetParam().flag);

    Tables expected;
    // The expected text needs the same trimming that SQLite applies: the AccountInfo statement
    // loses its last blank and StudyLog its semicolon.
    for (const auto& [name, sql] : GetParam().tables) expected.emplace_back(name, AsStored(sql));
    // Comparing the whole list also catches an extra table or a different order of creation.
    EXPECT_EQ(StoredTables(Path()), expected);
    EXPECT_TRUE(boxes->Requests().empty());
}

// A row of 1 in every column of the table (the log tables allow no NULL).
std::string InsertOnes(CDBAccess& db, const std::string& table) {
    const int columns = db.Query("select count(*) from pragma_table_info(?)", {table}).GetIntField(0);
    std::string values;
    for (int i = 0; i < columns; ++i) values += i == 0 ? "1" : ",1";
    // Only builds the statement, and the caller runs it. For a table with three columns the result
    // ends in values(1,1,1).
    return "insert into " + table + " values(" + values + ")";
}

TEST_P(Opener, OpeningAgainCreatesNothing) {
    const std::string table = GetParam().tables.front().first;
    {
        // The block ends the first connection before the file is examined and opened a second
        // time.
        CDBAccess db;
        Open(db);
        EXPECT_EQ(db.ExecDML(InsertOnes(db, table)), 1);
    }
    const Tables before = StoredTables(Path());
    CDBAccess db;
    Open(db);
    EXPECT_EQ(StoredTables(Path()), before);
    // The row written through the first connection must still be there, which rules out a table
    // that was dropped and made anew.
    EXPECT_EQ(db.Query("select count(*) from " + table).GetIntField(0), 1);
    EXPECT_TRUE(boxes->Requests().empty());
}

TEST_P(Opener, EmptyExistingFileGetsItsTables) {
    // SQLite accepts a file of zero bytes as an empty database, so the opener has to add the
    // tables just as for a new file.
    WriteBytes(Path(), "");
    CDBAccess db;
    Open(db);
    EXPECT_EQ(StoredTables(Path()).size(), GetParam().tables.size());
}

TEST_P(Opener, FileThatIsNoDatabaseIsLeftAlone) {
    // A full page of 'x' lacks the SQLite signature, so the file cannot pass as an empty or
    // half-made database.
    const std::string garbage(4096, 'x');
    WriteBytes(Path(), garbage);
    CDBAccess db;
    try {
        Open(db);
        // Reached only if no exception came. FAIL records the failure and returns from the test
        // without throwing, so the handler below does not see it.
        FAIL() << "opened a file that is not a database";
    } catch (const SqliteError& error) {
        // The message is built from the code's name, its number in brackets and SQLite's own text.
        EXPECT_STREQ(error.what(), "SQLITE_NOTADB[26]: file is not a database");
    }
    // A failed open must not leave the object half open on the rejected file.
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(ReadBytes(Path()), garbage);
    EXPECT_TRUE(boxes->Requests().empty());
}

TEST_P(Opener, MissingFolderRaisesCantOpenWithoutMessageBox) {
    // SQLite can create a file but not the folder it belongs in, so this path cannot be opened.
    const std::string path = dir.File("missing") + "/" + GetParam().file;
    CDBAccess db;
    try {
        (db.*GetParam().open)(path);
        FAIL() << "opened a file in a missing folder";
    } catch (const SqliteError& error) {
        EXPECT_STREQ(error.what(), "SQLITE_CANTOPEN[14]: unable to open database file");
    }
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(boxes->Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, Opener, ::testing::ValuesIn(kSchemaCases), [](const auto& testInfo) {
    // Test names may hold only letters, digits and underscores, so the part from the dot on is
    // cut: "userbook.db" becomes "userbook".
    std::string name = testInfo.param.file;
    return name.substr(0, name.find('.'));
});

TEST(OpenUserBookDb, HalfMadeFileIsCompleted) {
    TempDir dir;
    const std::string path = dir.File("userbook.db");
    // This text differs from the program's own statement for BookInfo, so finding it unchanged
    // later proves that the existing table was neither replaced nor altered.
    const std::string handMade = "CREATE TABLE BookInfo (code, nState, iscurrent, last_study_date, startdate, enddate)";
    {
        // Prepares the file through a plain connection, which the end of the block destroys before
        // the opener runs.
        SqliteDatabase raw;
        raw.Open(path);
        raw.Exec(handMade);
        raw.Exec("insert into BookInfo values('B1', 0, 1, '', '', '')");
    }
    CDBAccess db;
    db.OpenUserBookDb(path);

    const Tables tables = StoredTables(path);
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[0], std::make_pair(std::string("BookInfo"), handMade));
    // The two absent tables are added after the existing one, in the order of the schema.
    EXPECT_EQ(tables[1].first, "UnitInfo");
    EXPECT_EQ(tables[2].first, "WordInfo");
    EXPECT_EQ(db.Query("select code from BookInfo").GetStringField(0), "B1");
}

TEST(OpenUserBookDb, TableNamesCompareWithoutCase) {
    TempDir dir;
    const std::string path = dir.File("userbook.db");
    {
        SqliteDatabase raw;
        raw.Open(path);
        // If the opener compared names exactly, it would take WordInfo as absent and try to create
        // it, which SQLite refuses because the name is already in use.
        raw.Exec("create table wordinfo(code, nState, unitcode, study_date, task_status)");
    }
    CDBAccess db;
    db.OpenUserBookDb(path);
    const Tables tables = StoredTables(path);
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[0].first, "wordinfo");
    // wordinfo was made by hand and so comes first; the other two follow in schema order.
    EXPECT_EQ(tables[1].first, "BookInfo");
    EXPECT_EQ(tables[2].first, "UnitInfo");
}

// Owners on other threads may open a new file at the same moment: one of
// them creates the tables, none fails and none creates a table twice.
TEST(OpenUserBookDb, SimultaneousOpensOfANewFileCreateItOnce) {
    // Each round starts from a new folder and an absent file, which gives the threads five chances
    // to meet at different points of the creation.
    for (int round = 0; round < 5; ++round) {
        TempDir dir;
        const std::string path = dir.File("userbook.db");
        // One slot per thread. The vector does not grow after this, so the references stay valid,
        // and no two threads write the same string.
        std::vector<std::string> failures(4);
        std::vector<std::thread> threads;
        for (std::string& failure : failures) {
            threads.emplace_back([&path, &failure] {
                // An exception that left the thread's function would end the whole program, so it
                // is turned into text for the main thread to compare.
                try {
                    CDBAccess db;
                    db.OpenUserBookDb(path);
                } catch (const std::exception& error) {
                    failure = error.what();
                }
            });
        }
        // The slots may be read only after all threads have been joined.
        for (std::thread& thread : threads) thread.join();
        // Four empty strings mean that none of the threads failed, not even with a busy error.
        EXPECT_EQ(failures, std::vector<std::string>(4));
        EXPECT_EQ(StoredTables(path).size(), 3u);
    }
}

TEST(CDBAccessLifetime, ClosedObjectOpensAnotherFile) {
    TempDir dir;
    CDBAccess db;
    db.OpenLogDb(dir.File("log.db"));
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    db.OpenBookDb(dir.File("book.db"));
    // The insert can succeed only if the object now works on book.db, because log.db has no
    // BookInfo table.
    EXPECT_EQ(db.ExecDML("insert into BookInfo(code) values('B1')"), 1);
    EXPECT_EQ(StoredTables(dir.File("log.db")).size(), 2u);
}

// ---- Statements through ExecDML ----

// An open userbook.db with message boxes recorded.
class DBAccessTest : public ::testing::Test {
protected:
    void SetUp() override { db.OpenUserBookDb(Path()); }
    std::string Path() const { return dir.File("userbook.db"); }
    // For queries whose first column of the first row is a number, such as a count.
    int Count(const std::string& sql) { return db.Query(sql).GetIntField(0); }

    TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

TEST_F(DBAccessTest, ExecDMLReturnsTheRowsChanged) {
    EXPECT_EQ(db.ExecDML("insert into BookInfo values('B1', 0, 0, '', '', '')"), 1);
    EXPECT_EQ(db.ExecDML("insert into BookInfo values(?, ?, ?, '', '', '')", {"B2", 0, 0}), 1);
    // Counts the rows the statement matched: both books, so 2. The delete that matches no row
    // returns 0, which is not an error and shows no box.
    EXPECT_EQ(db.ExecDML("update BookInfo set nState=2"), 2);
    EXPECT_EQ(db.ExecDML("delete from BookInfo where code=?", {"none"}), 0);
    EXPECT_TRUE(boxes->Requests().empty());
}

TEST_F(DBAccessTest, StatementErrorIsShownOnceAndSwallowed) {
    // Has to be in place before the failing statement, because the report is made while that
    // statement runs.
    testsupport::ReportLog reports;
    EXPECT_EQ(db.ExecDML("update NoSuchTable set code='x'"), -1);
    const auto requests = boxes->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The user sees a text chosen by error code, while the details with the table's name go only
    // into the report below.
    EXPECT_EQ(requests[0].text, StatementErrorMessage(SQLITE_ERROR));
    EXPECT_EQ(reports.Reports(), (std::vector<std::string>{"int CDBAccess::ExecDML(CString strSql) | statement failed: "
                                                           "SQLITE_ERROR[1]: no such table: NoSuchTable"}));
    EXPECT_EQ(requests[0].caption, platform::kDefaultCaption);
    EXPECT_EQ(requests[0].flags, platform::MB_OK);

    // A failed statement must leave the object usable: this insert works, and the number of boxes
    // stays at 1.
    EXPECT_EQ(db.ExecDML("insert into WordInfo values('W1', 0, 'U1', '', 0)"), 1);
    EXPECT_EQ(boxes->Requests().size(), 1u);
}

TEST_F(DBAccessTest, ClosedObjectShowsDatabaseNotOpen) {
    testsupport::ReportLog reports;
    db.Close();
    EXPECT_EQ(db.ExecDML("delete from WordInfo"), -1);
    const auto requests = boxes->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // A closed object fails inside the wrapper, before SQLite is involved, so the code is the
    // wrapper's own 1000 and not an SQLite one.
    EXPECT_EQ(requests[0].text, StatementErrorMessage(SqliteError::kWrapperCode));
    EXPECT_TRUE(reports.Has("CPPSQLITE_ERROR[1000]: Database not open"));
}

TEST_F(DBAccessTest, QueriesAndBlobUpdatesRaiseInsteadOfShowing) {
    EXPECT_THROW(db.Query("select * from NoSuchTable"), SqliteError);
    // Both calls leave the error to their caller, so the recorder has to stay empty.
    EXPECT_THROW(db.UpdateBlob("update NoSuchTable set Sound=? where Code=?", {}, "W1"), SqliteError);
    EXPECT_TRUE(boxes->Requests().empty());
}

TEST_F(DBAccessTest, ExecRaisesInsteadOfShowingAndCountsTheRowsChanged) {
    EXPECT_EQ(db.Exec("insert into BookInfo(code) values(?)", {"B1"}), 1);
    EXPECT_EQ(db.Exec("update BookInfo set nState=2"), 1);
    // The same statement through ExecDML gives -1 and a box; Exec throws instead.
    EXPECT_THROW(db.Exec("update NoSuchTable set code='x'"), SqliteError);
    EXPECT_TRUE(boxes->Requests().empty());
}

TEST_F(DBAccessTest, BoundTextIsStoredVerbatim) {
    // Gives the drop inside the text below a table to act on. Had the text been pasted into the
    // statement, its quote would have ended the literal.
    db.ExecDML("create table x(a)");
    const std::string hostile = "O'Brien \"quoted\" '; drop table x; --";
    EXPECT_EQ(db.ExecDML("insert into BookInfo(code) values(?)", {hostile}), 1);
    EXPECT_EQ(db.Query("select code from BookInfo").GetStringField(0), hostile);
    // A bound value must also match in a where clause, so the exact text finds its row again.
    EXPECT_EQ(db.Query("select count(*) from BookInfo where code=?", {hostile}).GetIntField(0), 1);
    EXPECT_EQ(db.ExecDML("delete from BookInfo where code=?", {hostile}), 1);
    EXPECT_EQ(Count("select count(*) from x"), 0);  // still there
    EXPECT_TRUE(boxes->Requests().empty());
}

// ---- Transactions ----

class DBAccessTransaction : public DBAccessTest {
protected:
    void SetUp() override {
        // The base class opens the file, which has to happen before the inserts and before the
        // second connection below.
        DBAccessTest::SetUp();
        for (const char* code : {"W1", "W2", "W3"})
            db.ExecDML("insert into WordInfo values(?, 0, 'U1', '', 0)", {std::string(code)});
        observer.Open(Path());
    }
    // The words with nState 1, as another connection sees them.
    int StudiedSeenFromOutside() {
        // A separate connection sees only committed changes, so this count shows whether db's
        // transaction has really ended.
        return observer.Query("select count(*) from WordInfo where nState=1").GetIntField(0);
    }

    SqliteDatabase observer;
};

TEST_F(DBAccessTransaction, UpdatesBetweenBeginAndEndApplyTogether) {
    db.BeginTransaction();
    for (const char* code : {"W1", "W2", "W3"})
        EXPECT_EQ(db.ExecDML("update WordInfo set nState=1 where code=?", {std::string(code)}), 1);
    // The three updates have succeeded for db but are not yet committed, so the outside count is
    // still 0.
    EXPECT_EQ(StudiedSeenFromOutside(), 0);
    db.EndTransaction();
    EXPECT_EQ(StudiedSeenFromOutside(), 3);
    EXPECT_TRUE(boxes->Requests().empty());
}

TEST_F(DBAccessTransaction, FailedStatementLeavesTheTransactionOpen) {
    db.BeginTransaction();
    db.ExecDML("update WordInfo set nState=1 where code='W1'");
    EXPECT_EQ(db.ExecDML("update NoSuchTable set nState=1"), -1);
    db.ExecDML("update WordInfo set nState=1 where code='W2'");
    // Still 0 after the failure, so the transaction neither ended nor was committed. The final 2
    // shows that W1, updated before the failure, was not rolled back either.
    EXPECT_EQ(StudiedSeenFromOutside(), 0);
    db.EndTransaction();
    EXPECT_EQ(StudiedSeenFromOutside(), 2);
    EXPECT_EQ(boxes->Requests().size(), 1u);
}

TEST_F(DBAccessTransaction, ScopedTransactionRollsBackUnlessCommitted) {
    {
        // Leaves the block without Commit, so the destructor rolls back and none of the three
        // words changes.
        SqliteTransaction transaction = db.ScopedTransaction();
        db.ExecDML("update WordInfo set nState=1");
    }
    EXPECT_EQ(StudiedSeenFromOutside(), 0);
    {
        SqliteTransaction transaction = db.ScopedTransaction();
        db.ExecDML("update WordInfo set nState=1 where code='W3'");
        // Only the committed update of W3 becomes visible, which makes the outside count 1 and not
        // 4 or 3.
        transaction.Commit();
    }
    EXPECT_EQ(StudiedSeenFromOutside(), 1);
}

TEST_F(DBAccessTransaction, LockedFileFailsBusyAfterTheTimeout) {
    testsupport::ReportLog reports;
    // "Immediate" takes the write lock at once, without the observer having to write anything, so
    // the update through db has to wait.
    observer.Exec("begin immediate transaction");
    db.SetBusyTimeout(100);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(db.ExecDML("update WordInfo set nState=1"), -1);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound leaves 10 ms for coarse timers, and the upper one is wide so that a slow
    // machine does not fail the test.
    EXPECT_GE(waited, std::chrono::milliseconds(90));
    EXPECT_LT(waited, std::chrono::seconds(10));
    const auto requests = boxes->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, StatementErrorMessage(SQLITE_BUSY));
    EXPECT_TRUE(reports.Has("SQLITE_BUSY[5]: database is locked"));

    // Ending the observer's transaction frees the lock. The same update then changes all three
    // words, so the busy failure left db in working order.
    observer.Exec("end transaction");
    EXPECT_EQ(db.ExecDML("update WordInfo set nState=1"), 3);
}

// ---- Blobs ----

class DBAccessBlob : public ::testing::Test {
protected:
    static constexpr const char* kUpdateSound = "update UnfamiliarWords set Sound=?, Size=? where Code=?";

    // Two words are stored so that a test can tell an update of one row from an update of all of
    // them.
    void SetUp() override {
        db.OpenUnfamiliarWordsDb(dir.File("UnfamiliarWordsInfo.db"));
        db.ExecDML("insert into UnfamiliarWords(Code) values('W1')");
        db.ExecDML("insert into UnfamiliarWords(Code) values('W2')");
    }
    void Store(const std::vector<std::uint8_t>& bytes) {
        // The size goes into the statement as digits because the two placeholders are taken: the
        // first by the bytes, the second by the code.
        const std::string sql = "update UnfamiliarWords set Sound=?, Size=" + std::to_string(bytes.size()) +
                                " where Code=?";
        // An empty vector may give a null pointer here, and with a length of 0 that still has to
        // store an empty blob and not NULL.
        db.UpdateBlob(sql, bytes.data(), bytes.size(), "W1");
    }

    TempDir dir;
    CDBAccess db;
};

TEST_F(DBAccessBlob, ZeroBytesStoreAnEmptyBlob) {
    Store({});
    SqliteQuery row = db.Query("select typeof(Sound), length(Sound), Size from UnfamiliarWords where Code='W1'");
    // typeof tells an empty blob from NULL, which a look at the bytes alone could not.
    EXPECT_EQ(row.GetStringField(0), "blob");
    EXPECT_EQ(row.GetIntField(1, -1), 0);
    EXPECT_EQ(row.GetIntField(2, -1), 0);
}

TEST_F(DBAccessBlob, BytesWithZerosAreStoredExactly) {
    std::vector<std::uint8_t> bytes(20000);
    // Every fifth byte is zero and the others wrap at 256: index 1 gives 31 and index 9 gives 279
    // - 256 = 23. Code that treated the data as text would stop at the first byte.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 0 : i * 31);
    Store(bytes);
    SqliteQuery row = db.Query("select Sound, Size from UnfamiliarWords where Code='W1'");
    EXPECT_EQ(row.GetBlobField(0), bytes);
    EXPECT_EQ(row.GetIntField(1), 20000);
    // Only the row of that code.
    EXPECT_TRUE(db.Query("select Sound from UnfamiliarWords where Code='W2'").FieldIsNull(0));
}

TEST_F(DBAccessBlob, VectorFormStoresTheSame) {
    // Zeros at both ends would expose trimming or a length taken from the contents.
    const std::vector<std::uint8_t> bytes{0, 0, 7, 0};
    db.UpdateBlob("update UnfamiliarWords set Sound=? where Code=?", bytes, "W2");
    EXPECT_EQ(db.Query("select Sound from UnfamiliarWords where Code='W2'").GetBlobField(0), bytes);
}

}  // namespace
