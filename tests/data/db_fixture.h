#pragma once
// Shared pieces of the database statement tests: a temporary folder per test,
// local times built from calendar fields, and files whose tables have their
// columns in another order than the program makes them.

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "data/db/Schemas.h"
#include "data/sqlite/SqliteDatabase.h"
#include "tests/common/TempDir.h"

namespace dbtest {

using testsupport::TempDir;

// The time_t of a local wall-clock time in the time zone in force.
inline std::time_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The creating text of a table with its column definitions in reverse order:
// "CREATE TABLE [T] ([a] INT, [b] INT)" gives "CREATE TABLE [T] ( [b] INT,[a] INT)".
inline std::string WithColumnsReversed(std::string_view createSql) {
    const std::size_t open = createSql.find('(');
    const std::size_t close = createSql.rfind(')');
    std::vector<std::string> columns;
    std::string column;
    for (const char c : createSql.substr(open + 1, close - open - 1)) {
        // A type's own parentheses hold no comma in the program's tables.
        if (c == ',') {
            columns.push_back(column);
            column.clear();
        } else {
            column += c;
        }
    }
    columns.push_back(column);
    std::reverse(columns.begin(), columns.end());
    std::string reversed(createSql.substr(0, open + 1));
    for (std::size_t i = 0; i < columns.size(); ++i) reversed += (i ? "," : "") + columns[i];
    return reversed + ")";
}

// A database file made by another program, say: the program's tables with
// their columns in reverse order. The program's opener then finds every table
// there and creates none.
inline void MakeFileWithColumnsReversed(const std::string& path, std::span<const TableSchema> tables) {
    SqliteDatabase db;
    db.Open(path);
    for (const TableSchema& table : tables) db.Exec(WithColumnsReversed(table.createSql));
}

// The first column of a table as the file holds it.
inline std::string FirstColumn(const std::string& path, const std::string& table) {
    SqliteDatabase db;
    db.Open(path);
    return db.Query("select * from " + table).FieldName(0);
}

}  // namespace dbtest
