/*
 * Exercises the downloaded-book catalogue: writing a row by book code, reading the full rows, and
 * building a map from code to name. Writers report a failed statement with a recorded message box
 * and a false result, while readers throw SqliteError. Several tests insert rows or triggers with
 * plain SQL to reach states that the catalogue's own writer would not produce. The last fixture
 * repeats the round trip with the columns reversed.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "data/db/DBAccess.h"
#include "data/db/StatementError.h"
#include "platform/MessageBox.h"
#include "tests/common/ReportLog.h"
#include "tests/common/TempDir.h"
#include "tests/data/db_fixture.h"

namespace {

using testsupport::TempDir;

// The grade is derived from the code, while the press, type and unit count are fixed. Tests can
// therefore check a whole row after choosing only a code, a name and a version.
tagDownloadBookInfo Book(const std::string& code, const std::string& name, const std::string& ver = "1") {
    tagDownloadBookInfo book;
    book.name = name;
    book.code = code;
    book.grade = "grade " + code;
    book.pressname = "press";
    book.typename_ = "type";
    book.unitcount = "12";
    book.ver = ver;
    return book;
}

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override { db.OpenBookDb(dir.File("book.db")); }
    // SQLite compares table names without case, so "bookinfo" finds the table that the opener
    // creates as BookInfo.
    int Rows() { return db.Query("select count(*) from bookinfo").GetIntField(0); }

    TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

TEST_F(Catalogue, ReplacingTwiceKeepsOneRowWithTheLatestValues) {
    EXPECT_TRUE(db.ReplaceCatalogueRow(Book("B1", "First", "1")));
    // The code identifies the row: the second call takes over both name and version and must not
    // leave two rows for B1.
    EXPECT_TRUE(db.ReplaceCatalogueRow(Book("B1", "First again", "2")));
    EXPECT_EQ(Rows(), 1);
    std::vector<tagDownloadBookInfo> books;
    db.GetCatalogue(books);
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].name, "First again");
    EXPECT_EQ(books[0].code, "B1");
    EXPECT_EQ(books[0].grade, "grade B1");
    EXPECT_EQ(books[0].pressname, "press");
    EXPECT_EQ(books[0].typename_, "type");
    EXPECT_EQ(books[0].unitcount, "12");
    EXPECT_EQ(books[0].ver, "2");
    EXPECT_TRUE(boxes->Requests().empty());
}

TEST_F(Catalogue, GetCatalogueAppendsInTableOrder) {
    for (const char* code : {"B3", "B1", "B2"}) db.ReplaceCatalogueRow(Book(code, std::string("name ") + code));
    // The entry already in the vector shows that GetCatalogue appends without clearing. The codes
    // were inserted out of alphabetical order, so B3, B1, B2 can only be the table's order.
    std::vector<tagDownloadBookInfo> books{Book("OLD", "kept")};
    db.GetCatalogue(books);
    std::vector<std::string> codes;
    for (const auto& book : books) codes.push_back(book.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"OLD", "B3", "B1", "B2"}));
}

TEST_F(Catalogue, NamesKeepTheFirstRowOfACode) {
    // Rows are inserted directly because ReplaceCatalogueRow would keep just one row per code, and
    // this test needs B1 twice.
    db.ExecDML("insert into bookinfo(name, code) values('first', 'B1')");
    db.ExecDML("insert into bookinfo(name, code) values('other', 'B2')");
    db.ExecDML("insert into bookinfo(name, code) values('second', 'B1')");
    std::map<std::string, std::string> names;
    db.GetCatalogueNames(names);
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"B1", "first"}, {"B2", "other"}}));
}

TEST_F(Catalogue, FailedInsertKeepsTheOldRow) {
    // The log has to exist before the failing statement so that it can catch its report.
    testsupport::ReportLog reports;
    db.ReplaceCatalogueRow(Book("B1", "Old"));
    // Inserts abort from here on, so the replacement fails at its insert. The name "Old" found at
    // the end proves that anything done to the row before that point was undone.
    db.ExecDML("create trigger refuse before insert on bookinfo begin select raise(abort, 'refused'); end");
    EXPECT_FALSE(db.ReplaceCatalogueRow(Book("B1", "New")));
    const auto requests = boxes->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, StatementErrorMessage(SQLITE_CONSTRAINT));
    // A trigger's raise(abort) reaches the caller as a constraint error, with the trigger's own
    // text as the message.
    EXPECT_TRUE(reports.Has("SQLITE_CONSTRAINT[19]: refused"));
    std::map<std::string, std::string> names;
    db.GetCatalogueNames(names);
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"B1", "Old"}}));
}

TEST_F(Catalogue, MissingTableRaisesForReaders) {
    db.ExecDML("drop table bookinfo");
    std::vector<tagDownloadBookInfo> books;
    std::map<std::string, std::string> names;
    EXPECT_THROW(db.GetCatalogue(books), SqliteError);
    EXPECT_THROW(db.GetCatalogueNames(names), SqliteError);
    EXPECT_FALSE(db.ReplaceCatalogueRow(Book("B1", "x")));
    // The single box belongs to the failed replacement; the two readers threw and showed nothing.
    EXPECT_EQ(boxes->Requests().size(), 1u);
}

// ---- Columns in another order ----

// book.db as the program makes it, or with the catalogue's columns in reverse
// order (a file made by another program): the rows are written and read by
// column name, so both give the same.
class CatalogueColumnOrder : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The file must be made before it is opened, because opening keeps an existing table with
        // the column order it has.
        if (GetParam()) dbtest::MakeFileWithColumnsReversed(Path(), schemas::BookDb());
        db.OpenBookDb(Path());
    }
    std::string Path() const { return dir.File("book.db"); }

    dbtest::TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

TEST_P(CatalogueColumnOrder, RowsAreWrittenAndReadByColumnName) {
    // "ver" is the last column of the normal layout, so finding it first proves that the reversed
    // file is really in use.
    EXPECT_EQ(dbtest::FirstColumn(Path(), "bookinfo"), GetParam() ? "ver" : "name");
    ASSERT_TRUE(db.ReplaceCatalogueRow(Book("B1", "First", "3")));
    std::vector<tagDownloadBookInfo> books;
    db.GetCatalogue(books);
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].name, "First");
    EXPECT_EQ(books[0].code, "B1");
    EXPECT_EQ(books[0].grade, "grade B1");
    EXPECT_EQ(books[0].pressname, "press");
    EXPECT_EQ(books[0].typename_, "type");
    EXPECT_EQ(books[0].unitcount, "12");
    EXPECT_EQ(books[0].ver, "3");
    std::map<std::string, std::string> names;
    db.GetCatalogueNames(names);
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"B1", "First"}}));
    EXPECT_TRUE(boxes->Requests().empty());
}

// Bool() runs each test twice, and the lambda turns the flag into a readable suffix for the test's
// name.
INSTANTIATE_TEST_SUITE_P(Files, CatalogueColumnOrder, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "reversed" : "asMade"); });

}  // namespace
