#include "data/sqlite/SqliteDatabase.h"

#include <sqlite3.h>

#include <utility>

#include "data/sqlite/SqliteError.h"

namespace {

constexpr const char* kTableExists = "select count(*) from sqlite_master where type='table' and name=?1 collate nocase";

}  // namespace

SqliteDatabase::SqliteDatabase(int busyTimeoutMs) noexcept : busyTimeoutMs_(busyTimeoutMs) {}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), busyTimeoutMs_(other.busyTimeoutMs_) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    if (this != &other) {
        Close();
        db_ = std::exchange(other.db_, nullptr);
        busyTimeoutMs_ = other.busyTimeoutMs_;
    }
    return *this;
}

SqliteDatabase::~SqliteDatabase() {
    Close();
}

void SqliteDatabase::Open(const std::string& utf8Path) {
    Close();
    // SQLite reads the name up to its first zero byte, and an empty name
    // opens a private temporary database: neither is the file asked for.
    if (utf8Path.empty() || utf8Path.find('\0') != std::string::npos)
        throw SqliteError::Wrapper("Invalid database file name");
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(utf8Path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) {
        SqliteError error = SqliteError::FromConnection(handle, code);
        sqlite3_close_v2(handle);
        throw error;
    }
    sqlite3_busy_timeout(handle, busyTimeoutMs_);
    db_ = handle;
}

void SqliteDatabase::Close() noexcept {
    // close_v2 lets statements and cursors that are still alive finish
    // first; the handle goes away with the last of them.
    sqlite3_close_v2(std::exchange(db_, nullptr));
}

void SqliteDatabase::SetBusyTimeout(int milliseconds) {
    busyTimeoutMs_ = milliseconds;
    if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

sqlite3* SqliteDatabase::Handle() const {
    if (!db_) throw SqliteError::Wrapper("Database not open");
    return db_;
}

SqliteStatement SqliteDatabase::Prepare(const std::string& sql) {
    sqlite3* db = Handle();
    // A zero byte would end the text early and silently drop what follows.
    if (sql.find('\0') != std::string::npos) throw SqliteError::Wrapper("Statement text holds a zero byte");
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()) + 1, &raw, &tail);
    if (code != SQLITE_OK) throw SqliteError::FromConnection(db, code);
    SqliteStatement statement(db, raw);
    if (!raw) throw SqliteError::Wrapper("Empty statement");

    // What follows the statement may only be blanks, semicolons or comments:
    // those compile to no statement at all.
    sqlite3_stmt* next = nullptr;
    const int tailCode = sqlite3_prepare_v2(db, tail, -1, &next, nullptr);
    sqlite3_finalize(next);
    if (tailCode != SQLITE_OK || next) throw SqliteError::Wrapper("More than one statement in one text");
    return statement;
}

int SqliteDatabase::Exec(const std::string& sql, const SqlParams& params) {
    SqliteStatement statement = Prepare(sql);
    statement.BindAll(params);
    return statement.Execute();
}

SqliteQuery SqliteDatabase::Query(const std::string& sql, const SqlParams& params) {
    SqliteStatement statement = Prepare(sql);
    statement.BindAll(params);
    return SqliteQuery(std::move(statement));
}

bool SqliteDatabase::TableExists(const std::string& name) {
    return Query(kTableExists, {name}).GetIntField(0) > 0;
}

bool SqliteDatabase::InTransaction() const noexcept {
    return db_ && sqlite3_get_autocommit(db_) == 0;
}
