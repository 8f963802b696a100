// book.db: every statement on its catalogue table (BookInfo), the row reader
// and CDBAccess's catalogue statements.

#include <iterator>

#include "data/common/ErrorReport.h"
#include "data/db/DBAccess.h"
#include "data/db/StatementError.h"

namespace {

constexpr const char* kSelectCatalogue = "select * from bookinfo";
constexpr const char* kDeleteCatalogueRow = "delete from bookinfo where code=?";
constexpr const char* kInsertCatalogueRow =
    "insert into bookinfo (name, code, grade, pressname, typename, unitcount, ver) values(?,?,?,?,?,?,?)";

// Takes the columns by name, so a table whose columns lie in another order
// reads the same.
class CatalogueReader {
public:
    explicit CatalogueReader(const SqliteQuery& query)
        : name_(query.FieldIndex("name")),
          code_(query.FieldIndex("code")),
          grade_(query.FieldIndex("grade")),
          press_(query.FieldIndex("pressname")),
          type_(query.FieldIndex("typename")),
          unitCount_(query.FieldIndex("unitcount")),
          version_(query.FieldIndex("ver")) {}

    tagDownloadBookInfo Read(const SqliteQuery& row) const {
        tagDownloadBookInfo book;
        book.name = row.GetStringField(name_);
        book.code = row.GetStringField(code_);
        book.grade = row.GetStringField(grade_);
        book.pressname = row.GetStringField(press_);
        book.typename_ = row.GetStringField(type_);
        book.unitcount = row.GetStringField(unitCount_);
        book.ver = row.GetStringField(version_);
        return book;
    }

private:
    int name_, code_, grade_, press_, type_, unitCount_, version_;
};

}  // namespace

void CDBAccess::GetCatalogue(std::vector<tagDownloadBookInfo>& books) {
    // Read everything first, so a failure halfway adds nothing.
    std::vector<tagDownloadBookInfo> rows;
    SqliteQuery row = db_.Query(kSelectCatalogue);
    const CatalogueReader reader(row);
    for (; !row.Eof(); row.NextRow()) rows.push_back(reader.Read(row));
    books.insert(books.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

void CDBAccess::GetCatalogueNames(std::map<std::string, std::string>& names) {
    std::map<std::string, std::string> rows;
    SqliteQuery row = db_.Query(kSelectCatalogue);
    const CatalogueReader reader(row);
    for (; !row.Eof(); row.NextRow()) {
        tagDownloadBookInfo book = reader.Read(row);
        rows.emplace(std::move(book.code), std::move(book.name));  // the first row of a code stays
    }
    names.merge(rows);  // entries already in the map stay too
}

// Delete and insert commit together: an insert that fails must not leave
// the textbook without its catalogue row.
bool CDBAccess::ReplaceCatalogueRow(const tagDownloadBookInfo& book, std::string* statementError) {
    try {
        SqliteTransaction transaction(db_);
        db_.Exec(kDeleteCatalogueRow, {book.code});
        db_.Exec(kInsertCatalogueRow,
                 {book.name, book.code, book.grade, book.pressname, book.typename_, book.unitcount, book.ver});
        transaction.Commit();
        return true;
    } catch (const SqliteError& error) {
        if (statementError) {
            ReportStatementError(error);
            *statementError = StatementErrorMessage(error.Code());
        } else {
            ShowStatementError(error);
        }
        return false;
    }
}
