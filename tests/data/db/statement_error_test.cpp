/*
 * Checks how a SQLite result code becomes a sentence for the user, first by calling
 * StatementErrorMessage on a table of codes, then by making real statements fail on a database
 * that cannot grow. The real failures cover both ways out: a message box from ExecDML, and a text
 * handed back by ReplaceCatalogueRow. In both, the raw code goes to the error report and not into
 * the sentence.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "data/db/DBAccess.h"
#include "data/db/StatementError.h"
#include "platform/MessageBox.h"
#include "tests/common/ReportLog.h"
#include "tests/common/TempDir.h"

namespace {

using testsupport::ReportLog;
using testsupport::TempDir;

// ---- The sentence for each code ----

struct MessageCase {
    int code;
    const char* says;  // what the sentence must name
};

// GoogleTest uses this to print the parameter; without it a failing case would be shown as the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const MessageCase& c) {
    return out << c.code;
}

class StatementErrorMessageOf : public ::testing::TestWithParam<MessageCase> {};

TEST_P(StatementErrorMessageOf, SaysWhatHappenedInChinese) {
    const std::string message = StatementErrorMessage(GetParam().code);
    EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
    EXPECT_EQ(message.find("SQLITE"), std::string::npos) << "no raw code for the pupil: " << message;
    EXPECT_NE(message.find("请"), std::string::npos) << "it says what to do: " << message;
}

// An extended code keeps its primary code in the low eight bits: SQLITE_BUSY_SNAPSHOT is 517, and
// 517 & 255 is 5, SQLITE_BUSY, so both rows expect the same words. The last three rows share the
// general sentence.
INSTANTIATE_TEST_SUITE_P(
    Codes, StatementErrorMessageOf,
    ::testing::Values(MessageCase{SQLITE_FULL, "磁盘空间不足"}, MessageCase{SQLITE_READONLY, "不能写入"},
                      MessageCase{SQLITE_READONLY_DBMOVED, "不能写入"},  // an extended code counts as its own
                      MessageCase{SQLITE_PERM, "不能写入"}, MessageCase{SQLITE_CANTOPEN, "不能写入"},
                      MessageCase{SQLITE_BUSY, "被占用"}, MessageCase{SQLITE_BUSY_SNAPSHOT, "被占用"},
                      MessageCase{SQLITE_LOCKED, "被占用"}, MessageCase{SQLITE_CORRUPT, "已损坏"},
                      MessageCase{SQLITE_CORRUPT_INDEX, "已损坏"}, MessageCase{SQLITE_NOTADB, "已损坏"},
                      MessageCase{SQLITE_IOERR, "读写磁盘时出错"}, MessageCase{SQLITE_IOERR_WRITE, "读写磁盘时出错"},
                      MessageCase{SQLITE_ERROR, "保存学习数据时出错"},
                      MessageCase{SQLITE_CONSTRAINT, "保存学习数据时出错"},
                      MessageCase{SqliteError::kWrapperCode, "保存学习数据时出错"}));

// ---- A real full disk ----

// A database that may not grow past its present pages stands in for a disk
// that is full: SQLite gives the same SQLITE_FULL.
TEST(StatementErrorShown, AFullDatabaseTellsThePupilAndReportsTheCode) {
    TempDir dir;
    CDBAccess db;
    db.OpenUnfamiliarWordsDb(dir.File("UnfamiliarWordsInfo.db"));
    // The limit belongs to this connection and is not stored in the file, so it is set on the same
    // db that runs the insert, and only after opening has made the tables.
    db.Query("PRAGMA max_page_count=" + std::to_string(db.Query("PRAGMA page_count").GetIntField(0)));
    platform::ScopedMessageBoxRecorder boxes;
    ReportLog reports;

    // 200000 bytes need about 49 pages of 4096, far more than the free space in the existing ones.
    EXPECT_EQ(db.ExecDML("insert into UnfamiliarWords(Code, Sound) values('W1', zeroblob(200000))"), -1);

    const auto requests = boxes->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "磁盘空间不足，刚才的学习数据没有保存。请删除一些不用的文件，腾出空间后再试。");
    // The whole list is compared, so a second report of the same failure would break the test too.
    EXPECT_EQ(reports.Reports(), (std::vector<std::string>{"int CDBAccess::ExecDML(CString strSql) | statement failed: "
                                                           "SQLITE_FULL[13]: database or disk is full"}));
    // The failed insert leaves no partial row behind.
    EXPECT_EQ(db.Query("select count(*) from UnfamiliarWords").GetIntField(0), 0);
}

// A caller that holds a lock gets the sentence to show later; the report is made at once.
TEST(StatementErrorShown, ACatalogueRowThatDoesNotFitIsHandedBackAsTheSentence) {
    TempDir dir;
    CDBAccess db;
    db.OpenBookDb(dir.File("book.db"));
    db.Query("PRAGMA max_page_count=" + std::to_string(db.Query("PRAGMA page_count").GetIntField(0)));
    platform::ScopedMessageBoxRecorder boxes;
    ReportLog reports;
    tagDownloadBookInfo book;
    book.code = "B1";
    book.name = std::string(100000, 'n');
    std::string shown;

    // Passing &shown sends the sentence there in place of a message box; the false result still
    // tells the caller that the row was not saved.
    EXPECT_FALSE(db.ReplaceCatalogueRow(book, &shown));

    EXPECT_EQ(shown, StatementErrorMessage(SQLITE_FULL));
    EXPECT_TRUE(boxes->Requests().empty());
    EXPECT_TRUE(reports.Has("SQLITE_FULL[13]: database or disk is full"));
}

}  // namespace
