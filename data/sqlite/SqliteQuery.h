#pragma once
// A cursor over the rows of a query, positioned on the first row when it is
// made (by SqliteDatabase::Query). Owns its statement; movable, never copied.
// Fields are numbered from 0 in the order of the result columns. The
// connection must stay alive while the cursor does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/sqlite/SqliteStatement.h"

class SqliteQuery {
public:
    // Steps onto the first row; raises SqliteError when that step fails.
    explicit SqliteQuery(SqliteStatement statement);
    SqliteQuery(SqliteQuery&&) noexcept = default;
    SqliteQuery& operator=(SqliteQuery&&) noexcept = default;
    SqliteQuery(const SqliteQuery&) = delete;  // owns the statement
    SqliteQuery& operator=(const SqliteQuery&) = delete;

    // True once the last row has been passed (at once for an empty result).
    bool Eof() const noexcept { return eof_; }
    // Moves to the next row; does nothing at the end.
    void NextRow();

    int FieldCount() const;
    std::string FieldName(int field) const;
    // The index of the column of that name (case-insensitive, as SQL names
    // are); raises SqliteError when there is none.
    int FieldIndex(std::string_view name) const;
    // The same, or nullopt when the query has no column of that name.
    std::optional<int> FindField(std::string_view name) const;

    // The fields of the current row. Reading a field at the end or outside the
    // columns raises SqliteError.
    bool FieldIsNull(int field) const;
    // The text, or nullValue for SQL NULL.
    std::string GetStringField(int field, std::string_view nullValue = "") const;
    // The integer, or nullValue for SQL NULL.
    int GetIntField(int field, int nullValue = 0) const;
    std::int64_t GetInt64Field(int field, std::int64_t nullValue = 0) const;
    // The bytes exactly as stored (zero bytes too); empty for NULL.
    std::vector<std::uint8_t> GetBlobField(int field) const;

    bool FieldIsNull(std::string_view name) const { return FieldIsNull(FieldIndex(name)); }
    std::string GetStringField(std::string_view name, std::string_view nullValue = "") const {
        return GetStringField(FieldIndex(name), nullValue);
    }
    int GetIntField(std::string_view name, int nullValue = 0) const { return GetIntField(FieldIndex(name), nullValue); }
    std::int64_t GetInt64Field(std::string_view name, std::int64_t nullValue = 0) const {
        return GetInt64Field(FieldIndex(name), nullValue);
    }
    std::vector<std::uint8_t> GetBlobField(std::string_view name) const { return GetBlobField(FieldIndex(name)); }

private:
    // The statement, after checking that the current row has that field.
    sqlite3_stmt* RowField(int field) const;

    SqliteStatement statement_;
    bool eof_ = false;
};
