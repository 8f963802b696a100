/*
 * Writes study and test log rows through a CDBAccess and checks what GetLogs, or a direct query,
 * reads back. Each fixture records message boxes, so a test can tell a failure that was shown to
 * the user from one that was thrown to the caller. Failures are provoked by dropping StudyLog from
 * the open file, which leaves TestLog to show what still works. The last suite runs one round trip
 * on files that differ in column order.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "data/db/DBAccess.h"
#include "data/db/LogDb.h"
#include "data/db/StatementError.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "tests/common/ReportLog.h"
#include "tests/data/db_fixture.h"

namespace {

using dbtest::LocalTime;

class LogStatements : public ::testing::Test {
protected:
    LogStatements() { db.OpenLogDb(dir.File("log.db")); }

    // In POSIX notation CST-8 is eight hours ahead of UTC with no daylight saving, so the expected
    // times do not hang on the machine's own zone. Members are destroyed in reverse order: db
    // comes last, so it goes before the recorder and the folder that holds its file.
    platform::ScopedTimeZone tz{"CST-8"};
    dbtest::TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

TEST_F(LogStatements, InsertedRowsComeBackInOrder) {
    EXPECT_TRUE(db.InsertStudyLog(7, LocalTime(2013, 5, 6, 8, 30, 5), 600, 1, 20));
    EXPECT_TRUE(db.InsertStudyLog(7, LocalTime(2013, 5, 6, 9, 0), 30, 4, 3));
    // The apostrophe in B'1 would end a quoted SQL text if it were spliced in bare; the row must
    // come back with it unchanged.
    EXPECT_TRUE(db.InsertTestLog(7, LocalTime(2013, 5, 6, 9, 15), 125, "B'1", "B'1-U2", 95));
    std::vector<tagStudyLogInfo> study(1);  // entries already there stay
    std::vector<tagTestLogInfo> tests;
    db.GetLogs(study, tests);
    // One entry was there before and two rows are read, so the rows start at index 1.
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
    // The user id is not among the fields checked above, so the column is read directly.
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
    // With the table gone the next insert fails with SQLITE_ERROR, while the connection stays open
    // for the TestLog insert further down.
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
    // A failed read throws and shows no box, unlike a failed insert, so the count below stays at
    // the 1 left by InsertStudyLog. TestLog holds a row by now, so an empty tests vector does mean
    // that nothing was appended.
    EXPECT_THROW(db.GetLogs(study, tests), SqliteError);
    EXPECT_TRUE(tests.empty());  // a failing read appends nothing
    EXPECT_EQ(boxes->Requests().size(), 1u);
}

// The study-log cache empties both tables; the next session's rows come after.
TEST_F(LogStatements, DeletingAllLogsEmptiesBothTables) {
    EXPECT_TRUE(db.InsertStudyLog(7, LocalTime(2013, 5, 6, 8, 30), 600, 1, 20));
    EXPECT_TRUE(db.InsertTestLog(7, LocalTime(2013, 5, 6, 9, 15), 125, "B1", "U1", 95));
    EXPECT_TRUE(logdb::DeleteAllLogs(db));
    std::vector<tagStudyLogInfo> study;
    std::vector<tagTestLogInfo> tests;
    db.GetLogs(study, tests);
    EXPECT_TRUE(study.empty());
    EXPECT_TRUE(tests.empty());
}

TEST_F(LogStatements, AFailedDeleteIsShownAndLeavesTheTestLog) {
    EXPECT_TRUE(db.InsertTestLog(7, LocalTime(2013, 5, 6, 9, 15), 125, "B1", "U1", 95));
    ASSERT_EQ(db.ExecDML("drop table StudyLog"), 0);
    EXPECT_FALSE(logdb::DeleteAllLogs(db));
    EXPECT_EQ(boxes->Requests().size(), 1u);
    // The row inserted before the failure is still there, so a failed call does not leave the logs
    // half deleted.
    EXPECT_EQ(db.Query("select count(*) from TestLog").GetIntField(0), 1);
}

// ---- Columns in another order ----

// log.db as the program makes it, or with both tables' columns in reverse
// order (a file made by another program): the rows are written and read by
// column name, so both give the same.
class LogColumnOrder : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The reversed file has to exist before OpenLogDb runs on the same path.
        if (GetParam()) dbtest::MakeFileWithColumnsReversed(Path(), schemas::LogDb());
        db.OpenLogDb(Path());
    }
    std::string Path() const { return dir.File("log.db"); }

    platform::ScopedTimeZone tz{"CST-8"};
    dbtest::TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

TEST_P(LogColumnOrder, RowsAreWrittenAndReadByColumnName) {
    // Guards the premise: if opening had put the columns back in the usual order, the reversed
    // case would pass without testing anything.
    EXPECT_EQ(dbtest::FirstColumn(Path(), "TestLog"), GetParam() ? "Score" : "UserId");
    EXPECT_TRUE(db.InsertStudyLog(7, LocalTime(2013, 5, 6, 8, 30, 5), 600, 1, 20));
    EXPECT_TRUE(db.InsertTestLog(7, LocalTime(2013, 5, 6, 9, 15), 125, "B1", "B1-U2", 95));
    std::vector<tagStudyLogInfo> study;
    std::vector<tagTestLogInfo> tests;
    db.GetLogs(study, tests);
    ASSERT_EQ(study.size(), 1u);
    EXPECT_EQ(study[0].StartTime, "2013-05-06 08:30:05");
    EXPECT_EQ(study[0].StudyTimeLen, "600");
    EXPECT_EQ(study[0].Type, 1);
    EXPECT_EQ(study[0].WordCount, 20);
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].StartTime, "2013-05-06 09:15:00");
    EXPECT_EQ(tests[0].TestTimeLen, "125");
    EXPECT_EQ(tests[0].BookCode, "B1");
    EXPECT_EQ(tests[0].UnitCode, "B1-U2");
    EXPECT_EQ(tests[0].Score, 95);
    EXPECT_EQ(db.Query("select UserId from StudyLog").GetIntField(0), 7);
    EXPECT_TRUE(boxes->Requests().empty());
}

// Bool() yields false and true, and the lambda turns them into the suffixes asMade and reversed,
// which show up in the test names.
INSTANTIATE_TEST_SUITE_P(Files, LogColumnOrder, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "reversed" : "asMade"); });

}  // namespace
