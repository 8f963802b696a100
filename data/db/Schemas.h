#pragma once
// The tables of the five local database files and the statements that create
// them, in creation order. The texts stay exactly as they are, blanks and
// column-name spellings included: files made by earlier versions of the
// program hold these very texts. Rows are read and written by column name,
// so a file whose tables have their columns in another order works too.

#include <span>
#include <string_view>

struct TableSchema {
    std::string_view name;
    std::string_view createSql;
};

// An index the program's statements need. Indexes are created beside the
// tables when a file is opened (and added to files made before they existed):
// they change neither the tables nor the rows, so older files and other
// readers of them are unaffected.
struct IndexSchema {
    std::string_view name;
    std::string_view createSql;
};

namespace schemas {

std::span<const TableSchema> AccountDb();          // "AccountInfo.db": saved accounts
std::span<const TableSchema> UserBookDb();         // "userbook.db": textbook state and plans
std::span<const TableSchema> BookDb();             // "book.db": the textbook catalogue
std::span<const TableSchema> UnfamiliarWordsDb();  // "UnfamiliarWordsInfo.db"
std::span<const TableSchema> LogDb();              // "log.db": study and test logs

// The indexes of the files whose tables grow with the pupil's words.
std::span<const IndexSchema> UserBookDbIndexes();
std::span<const IndexSchema> UnfamiliarWordsDbIndexes();

}  // namespace schemas
