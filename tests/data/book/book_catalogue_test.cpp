/*
 * Runs CBook's catalogue functions on a real database file: saving a textbook's header, listing
 * the rows as a vector or a map, and failing on a closed or unusable database. The fixture opens
 * catalogue_ in a fresh folder and records error reports and message boxes, so each test can check
 * which of the two ways a failure took.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/book/Book.h"
#include "data/common/ErrorReport.h"
#include "data/sqlite/SqliteError.h"
#include "platform/MessageBox.h"

namespace {

namespace fs = std::filesystem;

// A book.db in a folder of its own, with reports and message boxes recorded.
class BookCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "book_catalogue.XXXXXX").string();
        // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name only
        // after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        previous_ = SetErrorReporter(
            [this](const std::string& func, const std::string& text) { reports_.push_back(func + " | " + text); });
        catalogue_.OpenDb((dir_ / "book.db").string());
    }
    void TearDown() override {
        // The database is closed before its folder is deleted. The earlier reporter has to come
        // back here because the installed one captures `this`, which does not outlive the test.
        catalogue_.CloseDb();
        SetErrorReporter(previous_);
        fs::remove_all(dir_);
    }

    static void SetHeader(CBook& book, const std::string& code, const std::string& name, std::int32_t units,
                          const std::string& ver) {
        // The header is filled by position, name before code, while the parameters come code
        // first. `units` is a number here but is read back from the catalogue as text.
        book.m_header = {name, code, "textbook", "People's Press", units, "grade 7", ver};
    }
    // A row that is in the list before a call, to show whether GetAllBook appends or clears.
    static tagDownloadBookInfo Held() {
        tagDownloadBookInfo held;
        held.name = "held";
        held.code = "H";
        return held;
    }
    std::vector<tagDownloadBookInfo> Rows() {
        std::vector<tagDownloadBookInfo> rows;
        catalogue_.GetAllBook(rows);
        return rows;
    }

    fs::path dir_;
    std::vector<std::string> reports_;
    ErrorReporter previous_;
    // As a member it records from before SetUp until the fixture is destroyed.
    platform::ScopedMessageBoxRecorder boxes_;
    CBook catalogue_;
};

TEST_F(BookCatalogue, SavingAgainReplacesTheRowOfThatCode) {
    CBook book;
    SetHeader(book, "PEP7A", "English 7A", 4, "1");
    EXPECT_TRUE(catalogue_.SaveToBookDb(book));
    // Same code, new name, unit count and version: one row with the new values must remain, not
    // two.
    SetHeader(book, "PEP7A", "\xE8\x8B\xB1\xE8\xAF\xAD 7A", 12, "2");  // 英语 7A, new content
    EXPECT_TRUE(catalogue_.SaveToBookDb(book));

    std::vector<tagDownloadBookInfo> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    const tagDownloadBookInfo& row = rows[0];
    EXPECT_EQ(row.name, "\xE8\x8B\xB1\xE8\xAF\xAD 7A");
    EXPECT_EQ(row.code, "PEP7A");
    EXPECT_EQ(row.grade, "grade 7");
    EXPECT_EQ(row.pressname, "People's Press");  // a quote is a value, not SQL
    EXPECT_EQ(row.typename_, "textbook");
    EXPECT_EQ(row.unitcount, "12");
    EXPECT_EQ(row.ver, "2");
    EXPECT_TRUE(reports_.empty());
    EXPECT_TRUE(boxes_->Requests().empty());
}

TEST_F(BookCatalogue, GetAllBookListsEveryTextbookInBothForms) {
    CBook a, b;
    SetHeader(a, "B2", "Second", 1, "1");
    SetHeader(b, "A1", "First", 2, "1");
    catalogue_.SaveToBookDb(a);
    catalogue_.SaveToBookDb(b);

    // B2 is saved before A1, so the order of the rows shows that the vector form does not sort by
    // code. The map form is ordered by its key.
    std::vector<tagDownloadBookInfo> rows{Held()};
    catalogue_.GetAllBook(rows);
    ASSERT_EQ(rows.size(), 3u);  // appended, in table order
    EXPECT_EQ(rows[0].code, "H");
    EXPECT_EQ(rows[1].code, "B2");
    EXPECT_EQ(rows[2].code, "A1");

    std::map<std::string, std::string> names;
    catalogue_.GetAllBook(names);
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"A1", "First"}, {"B2", "Second"}}));
}

TEST_F(BookCatalogue, FailuresOnAClosedCatalogueAreReportedOrShown) {
    catalogue_.CloseDb();
    std::vector<tagDownloadBookInfo> rows{Held()};
    catalogue_.GetAllBook(rows);
    std::map<std::string, std::string> names{{"H", "held"}};
    catalogue_.GetAllBook(names);
    // A failed listing keeps what the containers held. Both forms report the same error, each
    // under its own signature, and show no box; saving shows one.
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(names.size(), 1u);
    EXPECT_EQ(reports_, (std::vector<std::string>{
                            "void CBook::GetAllBook(std::vector<tagDownloadBookInfo> &strBook) | 获取所有教材: "
                            "CPPSQLITE_ERROR[1000]: Database not open",
                            "void CBook::GetAllBook(std::map<CString,CString> &strAllBook) | 获取所有教材: "
                            "CPPSQLITE_ERROR[1000]: Database not open"}));

    CBook book;
    SetHeader(book, "PEP7A", "English 7A", 4, "1");
    EXPECT_TRUE(catalogue_.SaveToBookDb(book));  // true in every case
    EXPECT_EQ(boxes_->Requests().size(), 1u);    // the statement error is shown
}

TEST_F(BookCatalogue, OpeningAFolderRaises) {
    CBook other;
    // Unlike the listing and saving calls, OpenDb lets its error out as an exception, so callers
    // have to catch it.
    EXPECT_THROW(other.OpenDb(dir_.string()), SqliteError);
}

}  // namespace
