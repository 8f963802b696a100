#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "data/sqlite/SqliteDatabase.h"
#include "data/sqlite/SqliteError.h"
#include "data/sqlite/SqliteQuery.h"
#include "data/sqlite/SqliteStatement.h"
#include "data/sqlite/SqliteTransaction.h"
#include "tests/common/TempDir.h"

namespace {

using testsupport::TempDir;

// A connection on a file of its own with a table t(a, b).
class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.Open(dir.File("test.db"));
        // The columns have no declared type, so SQLite applies no conversion on insert; the tests
        // that read typeof() back depend on that.
        db.Exec("create table t(a, b)");
    }

    int Count(const std::string& table = "t") { return db.Query("select count(*) from " + table).GetIntField(0); }

    // Declared before db, so destroyed after it: the connection is gone before its folder object
    // is.
    TempDir dir;
    SqliteDatabase db;
};

// Runs `action` and returns the SqliteError it raised; fails when none.
template <typename Action>
SqliteError ErrorOf(Action action) {
    try {
        action();
    } catch (const SqliteError& error) {
        return error;
    }
    // ADD_FAILURE records the failure and goes on; FAIL() would not compile here, since it returns
    // without a value and this function has a result type.
    ADD_FAILURE() << "no SqliteError raised";
    return SqliteError(0, "none");
}

// ---- Error texts ----

struct ErrorTextCase {
    int code;
    const char* message;
    const char* text;
};

class SqliteErrorText : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(SqliteErrorText, NamesCodeAndMessage) {
    const SqliteError error(GetParam().code, GetParam().message);
    EXPECT_STREQ(error.what(), GetParam().text);
    EXPECT_EQ(error.Code(), GetParam().code);
    EXPECT_EQ(error.Message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SqliteErrorText,
    ::testing::Values(ErrorTextCase{1, "no such table: WordInfo", "SQLITE_ERROR[1]: no such table: WordInfo"},
                      ErrorTextCase{14, "unable to open database file",
                                    "SQLITE_CANTOPEN[14]: unable to open database file"},
                      ErrorTextCase{5, "database is locked", "SQLITE_BUSY[5]: database is locked"},
                      ErrorTextCase{1000, "Database not open", "CPPSQLITE_ERROR[1000]: Database not open"},
                      // An extended code is named after its primary code.
                      ErrorTextCase{270, "x", "SQLITE_CANTOPEN[270]: x"},
                      ErrorTextCase{26, "file is not a database", "SQLITE_NOTADB[26]: file is not a database"},
                      ErrorTextCase{101, "done", "SQLITE_DONE[101]: done"},
                      ErrorTextCase{999, "odd", "UNKNOWN_ERROR[999]: odd"}));

// ---- Opening and closing ----

TEST(SqliteOpen, MissingFolderRaisesCantOpen) {
    TempDir dir;
    SqliteDatabase db;
    const SqliteError error = ErrorOf([&] { db.Open(dir.File("no-such-folder/test.db")); });
    EXPECT_EQ(error.Code(), 14);
    EXPECT_STREQ(error.what(), "SQLITE_CANTOPEN[14]: unable to open database file");
    EXPECT_FALSE(db.IsOpen());
}

TEST(SqliteOpen, RefusesNamesSqliteWouldReadDifferently) {
    SqliteDatabase db;
    EXPECT_EQ(ErrorOf([&] { db.Open(""); }).Code(), SqliteError::kWrapperCode);
    // The explicit length 6 keeps the zero byte and the b after it; a C string would end at a.db
    // and open another file than the one named.
    EXPECT_EQ(ErrorOf([&] { db.Open(std::string("a.db\0b", 6)); }).Code(), SqliteError::kWrapperCode);
    EXPECT_FALSE(db.IsOpen());
}

TEST(SqliteOpen, ClosedConnectionRaisesDatabaseNotOpen) {
    TempDir dir;
    SqliteDatabase db;
    db.Open(dir.File("test.db"));
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_STREQ(ErrorOf([&] { db.Exec("create table t(a)"); }).what(), "CPPSQLITE_ERROR[1000]: Database not open");
    EXPECT_EQ(ErrorOf([&] { db.Query("select 1"); }).Code(), 1000);
    EXPECT_EQ(ErrorOf([&] { db.Prepare("select 1"); }).Code(), 1000);
    EXPECT_EQ(ErrorOf([&] { db.TableExists("t"); }).Code(), 1000);
}

TEST(SqliteOpen, ReopenedFileKeepsItsRows) {
    TempDir dir;
    {
        SqliteDatabase db;
        db.Open(dir.File("test.db"));
        db.Exec("create table t(a)");
        db.Exec("insert into t values(1)");
    }
    SqliteDatabase db;
    db.Open(dir.File("test.db"));
    EXPECT_EQ(db.Query("select a from t").GetIntField(0), 1);
}

TEST(SqliteOpen, MovedConnectionStaysOpen) {
    TempDir dir;
    SqliteDatabase first;
    first.Open(dir.File("test.db"));
    SqliteDatabase second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    second.Exec("create table t(a)");
    EXPECT_TRUE(second.TableExists("t"));
}

// ---- Statements ----

TEST_F(SqliteTest, ExecCountsOnlyTheRowsItChanged) {
    // One row is doubled to two, both are set to a = 2, so a = 3 matches nothing and the last
    // delete removes two.
    EXPECT_EQ(db.Exec("insert into t values(1, 'x')"), 1);
    EXPECT_EQ(db.Exec("insert into t select a, b from t"), 1);
    EXPECT_EQ(db.Exec("update t set a = 2"), 2);
    // Statements that change no rows report 0, not the count of the update before.
    EXPECT_EQ(db.Exec("begin transaction"), 0);
    EXPECT_EQ(db.Exec("create table u(a)"), 0);
    EXPECT_EQ(db.Exec("end transaction"), 0);
    EXPECT_EQ(db.Exec("delete from t where a = 3"), 0);
    EXPECT_EQ(db.Exec("delete from t"), 2);
}

TEST_F(SqliteTest, StatementErrorsCarrySqlitesText) {
    const SqliteError error = ErrorOf([&] { db.Exec("delete from WordInfo"); });
    EXPECT_EQ(error.Code(), 1);
    EXPECT_STREQ(error.what(), "SQLITE_ERROR[1]: no such table: WordInfo");
    // The connection goes on working.
    EXPECT_EQ(db.Exec("insert into t values(1, 2)"), 1);
}

TEST_F(SqliteTest, OneTextRunsOneStatement) {
    db.Exec("create table x(a)");
    EXPECT_EQ(ErrorOf([&] { db.Exec("insert into t values(1, 2); drop table x"); }).Code(), SqliteError::kWrapperCode);
    EXPECT_EQ(ErrorOf([&] { db.Exec("insert into t values(1, 2); garbage"); }).Code(), SqliteError::kWrapperCode);
    const std::string withZeroByte = std::string("insert into t values(1, 2)") + '\0' + "; drop table x";
    EXPECT_EQ(ErrorOf([&] { db.Exec(withZeroByte); }).Code(), SqliteError::kWrapperCode);
    EXPECT_TRUE(db.TableExists("x"));
    EXPECT_EQ(Count(), 0);
    // Trailing semicolons, blanks and comments are no second statement.
    EXPECT_EQ(db.Exec("insert into t values(1, 2);; -- the end\n"), 1);
    EXPECT_EQ(ErrorOf([&] { db.Exec("  -- nothing\n"); }).Code(), SqliteError::kWrapperCode);
}

TEST_F(SqliteTest, ParameterCountMustMatch) {
    EXPECT_EQ(ErrorOf([&] { db.Exec("insert into t values(?, ?)", {1}); }).Code(), SqliteError::kWrapperCode);
    EXPECT_EQ(ErrorOf([&] { db.Exec("insert into t values(?, ?)", {1, 2, 3}); }).Code(), SqliteError::kWrapperCode);
    EXPECT_EQ(ErrorOf([&] { db.Exec("insert into t values(?, ?)"); }).Code(), SqliteError::kWrapperCode);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(db.Exec("insert into t values(?1, ?1)", {7}), 1);
}

TEST_F(SqliteTest, BoundValuesKeepTheirType) {
    const std::vector<std::uint8_t> bytes{0, 1, 0, 255};
    db.Exec("insert into t values(?, ?)", {std::string("it's"), std::int64_t{1} << 40});
    db.Exec("insert into t values(?, ?)", {nullptr, bytes});
    db.Exec("insert into t values(?, ?)", {std::vector<std::uint8_t>{}, std::string(3, '\0')});

    SqliteQuery row = db.Query("select typeof(a), typeof(b), a, b, length(a), length(b) from t order by rowid");
    EXPECT_EQ(row.GetStringField(0), "text");
    EXPECT_EQ(row.GetStringField(1), "integer");
    EXPECT_EQ(row.GetStringField(2), "it's");
    EXPECT_EQ(row.GetInt64Field(3), std::int64_t{1} << 40);
    row.NextRow();
    EXPECT_EQ(row.GetStringField(0), "null");
    EXPECT_EQ(row.GetStringField(1), "blob");
    EXPECT_EQ(row.GetBlobField(3), bytes);
    row.NextRow();
    EXPECT_EQ(row.GetStringField(0), "blob");  // an empty blob, not NULL
    EXPECT_EQ(row.GetInt64Field(4), 0);
    EXPECT_EQ(row.GetStringField(1), "text");
    // The three zero bytes come back as a string of length 3, so the text must be read by its
    // stored length and not up to its first zero byte.
    EXPECT_EQ(row.GetStringField(3), std::string(3, '\0'));
}

TEST_F(SqliteTest, PreparedStatementRunsAgainWithNewBindings) {
    SqliteStatement insert = db.Prepare("insert into t values(?, ?)");
    insert.Bind(1, 1);
    insert.Bind(2, "one");
    EXPECT_EQ(insert.Execute(), 1);
    // Binding right after Execute works only if the statement has been reset, as SQLite refuses
    // bindings between a step and the reset.
    insert.Bind(1, std::int64_t{2});
    insert.BindNull(2);
    EXPECT_EQ(insert.Execute(), 1);
    // Bindings stay across runs until replaced.
    insert.Bind(1, 3);
    // Only parameter 1 was replaced, so this row is (3, null): the null comes from the run before.
    EXPECT_EQ(insert.Execute(), 1);

    SqliteQuery row = db.Query("select a, b from t order by rowid");
    EXPECT_EQ(row.GetIntField(0), 1);
    EXPECT_EQ(row.GetStringField(1), "one");
    row.NextRow();
    EXPECT_TRUE(row.FieldIsNull(1));
    row.NextRow();
    EXPECT_EQ(row.GetIntField(0), 3);
    EXPECT_TRUE(row.FieldIsNull(1));
}

TEST_F(SqliteTest, BlobOfZeroBytesIsEmptyNotNull) {
    SqliteStatement insert = db.Prepare("insert into t values(?, 0)");
    // sqlite3_bind_blob binds NULL when given a null pointer, even with length 0, so the wrapper
    // needs a case of its own for this.
    insert.Bind(1, nullptr, 0);
    insert.Execute();
    EXPECT_EQ(db.Query("select typeof(a), length(a) from t").GetStringField(0), "blob");
    SqliteStatement bad = db.Prepare("insert into t values(?, 0)");
    EXPECT_EQ(ErrorOf([&] { bad.Bind(1, nullptr, 5); }).Code(), SqliteError::kWrapperCode);
}

TEST_F(SqliteTest, BindOutsideTheParametersRaisesRange) {
    SqliteStatement insert = db.Prepare("insert into t values(?, ?)");
    EXPECT_EQ(ErrorOf([&] { insert.Bind(3, 1); }).Code(), 25);
}

TEST_F(SqliteTest, FailedStepLeavesStatementUsable) {
    db.Exec("create unique index t_a on t(a)");
    SqliteStatement insert = db.Prepare("insert into t values(?, 0)");
    insert.Bind(1, 1);
    insert.Execute();
    // The binding is still 1 and the index is unique, so the second run collides. The next Bind
    // and Execute succeed only if the failed step was reset as well.
    EXPECT_EQ(ErrorOf([&] { insert.Execute(); }).Code(), 19);  // SQLITE_CONSTRAINT
    insert.Bind(1, 2);
    EXPECT_EQ(insert.Execute(), 1);
    EXPECT_EQ(Count(), 2);
}

// ---- Cursors ----

TEST_F(SqliteTest, CursorWalksRowsInOrder) {
    for (int i = 1; i <= 3; ++i) db.Exec("insert into t values(?, ?)", {i, "row" + std::to_string(i)});
    std::vector<std::string> seen;
    // The cursor already stands on its first row when Query returns, hence Eof is tested before
    // the first read and NextRow comes last.
    for (SqliteQuery row = db.Query("select b from t where a >= ? order by a", {2}); !row.Eof(); row.NextRow()) {
        seen.push_back(row.GetStringField(0));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"row2", "row3"}));
}

TEST_F(SqliteTest, EmptyResultIsAtEndAtOnce) {
    SqliteQuery row = db.Query("select * from t");
    EXPECT_TRUE(row.Eof());
    EXPECT_EQ(row.FieldCount(), 2);
    EXPECT_EQ(ErrorOf([&] { row.GetStringField(0); }).Code(), SqliteError::kWrapperCode);
    // Moving on at the end changes nothing. Stepping a finished SQLite statement again could start
    // the query anew.
    row.NextRow();
    EXPECT_TRUE(row.Eof());
}

TEST_F(SqliteTest, NullFieldsGiveTheirDefaults) {
    db.Exec("insert into t values(null, null)");
    SqliteQuery row = db.Query("select a, b from t");
    EXPECT_TRUE(row.FieldIsNull(0));
    EXPECT_EQ(row.GetStringField(0), "");
    EXPECT_EQ(row.GetStringField(0, "none"), "none");
    EXPECT_EQ(row.GetIntField(1), 0);
    EXPECT_EQ(row.GetIntField(1, -1), -1);
    EXPECT_EQ(row.GetInt64Field(1, -2), -2);
    EXPECT_TRUE(row.GetBlobField(0).empty());
}

TEST_F(SqliteTest, TextsAndNumbersConvertBothWays) {
    db.Exec("insert into t values(125, '42')");
    SqliteQuery row = db.Query("select a, b from t");
    EXPECT_EQ(row.GetStringField(0), "125");
    EXPECT_EQ(row.GetIntField(1), 42);
}

TEST_F(SqliteTest, BlobComesBackWithItsZeroBytes) {
    std::vector<std::uint8_t> bytes(20000);
    // Zero bytes at each multiple of 7, else the low byte of i: index 300 holds 300 - 256 = 44. A
    // reader that stops at a zero would fail at index 0.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : i);
    db.Exec("insert into t values(?, 1)", {bytes});
    EXPECT_EQ(db.Query("select a from t").GetBlobField(0), bytes);
}

TEST_F(SqliteTest, FieldsByName) {
    db.Exec("insert into t values(5, 'five')");
    SqliteQuery row = db.Query("select a, b as Name from t");
    EXPECT_EQ(row.FieldIndex("name"), 1);
    EXPECT_EQ(row.FieldName(1), "Name");
    EXPECT_EQ(row.GetIntField("A"), 5);
    EXPECT_EQ(row.GetStringField("Name"), "five");
    EXPECT_EQ(ErrorOf([&] { row.GetStringField("missing"); }).Code(), SqliteError::kWrapperCode);
    EXPECT_EQ(ErrorOf([&] { row.GetStringField(2); }).Code(), SqliteError::kWrapperCode);
    EXPECT_EQ(ErrorOf([&] { row.GetIntField(-1); }).Code(), SqliteError::kWrapperCode);
}

// Names are known before the first row and after the last.
TEST_F(SqliteTest, FieldsAreFoundByNameWithoutARow) {
    SqliteQuery rows = db.Query("select b, a from t");
    ASSERT_TRUE(rows.Eof());
    EXPECT_EQ(rows.FindField("A"), 1);
    EXPECT_EQ(rows.FindField("missing"), std::nullopt);
    EXPECT_EQ(rows.FieldIndex("b"), 0);
}

TEST_F(SqliteTest, TableExistsIgnoresCaseAndOtherObjects) {
    db.Exec("create index t_b on t(b)");
    EXPECT_TRUE(db.TableExists("t"));
    EXPECT_TRUE(db.TableExists("T"));
    // The index t_b is listed in SQLite's schema table next to t, so the look-up has to filter on
    // the object's type.
    EXPECT_FALSE(db.TableExists("t_b"));
    EXPECT_FALSE(db.TableExists("' or 1=1 --"));
}

// ---- Transactions ----

TEST_F(SqliteTest, TransactionCommitsItsStatements) {
    {
        SqliteTransaction transaction(db);
        EXPECT_TRUE(db.InTransaction());
        db.Exec("insert into t values(1, 1)");
        db.Exec("insert into t values(2, 2)");
        transaction.Commit();
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Count(), 2);
}

TEST_F(SqliteTest, TransactionNotCommittedRollsBack) {
    db.Exec("insert into t values(0, 0)");
    try {
        SqliteTransaction transaction(db);
        db.Exec("insert into t values(1, 1)");
        db.Exec("delete from no_such_table");
        transaction.Commit();
    } catch (const SqliteError&) {}
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Count(), 1);
}

TEST_F(SqliteTest, ImmediateTransactionTakesTheWriteLockAtOnce) {
    SqliteDatabase other(100);
    other.Open(dir.File("test.db"));
    SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
    // Nothing has been written yet; the immediate mode alone holds the lock, so the second
    // connection gets 5, SQLITE_BUSY.
    EXPECT_EQ(ErrorOf([&] { SqliteTransaction competing(other, SqliteTransaction::Mode::Immediate); }).Code(), 5);
}

// ---- Locks ----

TEST_F(SqliteTest, WriteLockOfAnotherConnectionTimesOutBusy) {
    SqliteDatabase holder;
    holder.Open(dir.File("test.db"));
    holder.Exec("begin immediate transaction");
    holder.Exec("insert into t values(1, 1)");

    db.SetBusyTimeout(100);
    const auto start = std::chrono::steady_clock::now();
    const SqliteError error = ErrorOf([&] { db.Exec("insert into t values(2, 2)"); });
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_STREQ(error.what(), "SQLITE_BUSY[5]: database is locked");
    // The lower bound shows that the connection waited for its 100 ms, the upper one that it did
    // not use the default of 60000 ms.
    EXPECT_GE(waited, std::chrono::milliseconds(90));
    EXPECT_LT(waited, std::chrono::seconds(10));

    holder.Exec("end transaction");
    EXPECT_EQ(db.Exec("insert into t values(2, 2)"), 1);
    EXPECT_EQ(Count(), 2);
}

TEST(SqliteBusyTimeout, DefaultsToOneMinuteAndAppliesToLaterOpens) {
    TempDir dir;
    SqliteDatabase db;
    EXPECT_EQ(db.BusyTimeout(), 60000);
    // Set before Open, so the value has to be kept and applied when the connection opens.
    db.SetBusyTimeout(50);
    db.Open(dir.File("test.db"));
    db.Exec("create table t(a)");

    SqliteDatabase holder;
    holder.Open(dir.File("test.db"));
    // An exclusive lock keeps readers out too in SQLite's default journal mode, so even the select
    // runs into the timeout.
    holder.Exec("begin exclusive transaction");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] { db.Query("select * from t"); }).Code(), 5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The number a failure without a text of its own is reported by.
TEST(CaughtErrorNumber, IsTheCodeOfTheFailureInHand) {
    const struct {
        const char* name;
        std::function<void()> fail;
        const char* number;
    } cases[] = {
        {"Database", [] { throw SqliteError(26, "file is not a database"); }, "error=26"},
        {"System", [] { throw std::system_error(ENOSPC, std::generic_category(), "write"); }, "error=28"},
        {"Other", [] { throw std::runtime_error("no"); }, "error=-1"},
        {"NoStandardException", [] { throw 7; }, "error=-1"},
    };
    for (const auto& c : cases) {
        try {
            c.fail();
        } catch (...) {
            EXPECT_EQ(CaughtErrorNumber(), c.number) << c.name;
        }
    }
    EXPECT_EQ(CaughtErrorNumber(), "error=-1");
}

}  // namespace
