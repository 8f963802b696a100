/*
 * Walks the rows of a prepared statement and converts their columns to C++ values. Each step of
 * the statement sets eof_, and the value readers pass through RowField, which refuses a read
 * without a current row or with a bad index. Column counts and names come from the compiled
 * statement, so they work for an empty result too.
 */
#include "data/sqlite/SqliteQuery.h"

#include <sqlite3.h>

#include <utility>

#include "data/sqlite/SqliteError.h"

SqliteQuery::SqliteQuery(SqliteStatement statement) : statement_(std::move(statement)) {
    // If this first step throws, statement_ is already constructed, so its destructor still
    // finalizes the handle.
    eof_ = !statement_.Step();
}

void SqliteQuery::NextRow() {
    // Without the guard, stepping a finished statement could start the query over and deliver its
    // rows again.
    if (!eof_) eof_ = !statement_.Step();
}

int SqliteQuery::FieldCount() const {
    return sqlite3_column_count(statement_.Handle());
}

std::string SqliteQuery::FieldName(int field) const {
    if (field < 0 || field >= FieldCount()) throw SqliteError::Wrapper("Invalid field index requested");
    const char* name = sqlite3_column_name(statement_.Handle(), field);
    return name ? name : "";
}

int SqliteQuery::FieldIndex(std::string_view name) const {
    if (const std::optional<int> field = FindField(name)) return *field;
    throw SqliteError::Wrapper("Invalid field name requested: " + std::string(name));
}

std::optional<int> SqliteQuery::FindField(std::string_view name) const {
    // sqlite3_stricmp needs a terminating zero, which a string_view does not promise.
    const std::string wanted(name);
    for (int field = 0; field < FieldCount(); ++field) {
        const char* columnName = sqlite3_column_name(statement_.Handle(), field);
        // Folds ASCII letters only. When two columns share a name, the leftmost one wins.
        if (columnName && sqlite3_stricmp(columnName, wanted.c_str()) == 0) return field;
    }
    return std::nullopt;
}

sqlite3_stmt* SqliteQuery::RowField(int field) const {
    if (eof_) throw SqliteError::Wrapper("No current row");
    if (field < 0 || field >= FieldCount()) throw SqliteError::Wrapper("Invalid field index requested");
    return statement_.Handle();
}

bool SqliteQuery::FieldIsNull(int field) const {
    return sqlite3_column_type(RowField(field), field) == SQLITE_NULL;
}

std::string SqliteQuery::GetStringField(int field, std::string_view nullValue) const {
    sqlite3_stmt* statement = RowField(field);
    // Ask for the type before any conversion; SQLite leaves it undefined afterwards.
    if (sqlite3_column_type(statement, field) == SQLITE_NULL) return std::string(nullValue);
    // The text first, then its length: the length call must follow the
    // conversion it measures.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, field));
    const int size = sqlite3_column_bytes(statement, field);
    // The explicit size keeps zero bytes inside the text.
    return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

int SqliteQuery::GetIntField(int field, int nullValue) const {
    sqlite3_stmt* statement = RowField(field);
    // SQLite itself would return 0 for NULL, so only this test lets nullValue through.
    if (sqlite3_column_type(statement, field) == SQLITE_NULL) return nullValue;
    return sqlite3_column_int(statement, field);
}

std::int64_t SqliteQuery::GetInt64Field(int field, std::int64_t nullValue) const {
    sqlite3_stmt* statement = RowField(field);
    if (sqlite3_column_type(statement, field) == SQLITE_NULL) return nullValue;
    return sqlite3_column_int64(statement, field);
}

std::vector<std::uint8_t> SqliteQuery::GetBlobField(int field) const {
    sqlite3_stmt* statement = RowField(field);
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, field));
    const int size = sqlite3_column_bytes(statement, field);
    // SQLite returns a null pointer for a zero-length blob as well, so use FieldIsNull to tell it
    // from NULL.
    if (!bytes || size <= 0) return {};
    return std::vector<std::uint8_t>(bytes, bytes + size);
}
