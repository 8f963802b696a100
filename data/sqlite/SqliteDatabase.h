#pragma once
// One connection to an SQLite database file. Owns the sqlite3 handle and
// closes it on destruction; movable, never copied. A connection is used by
// one thread at a time; other threads open connections of their own, and
// SQLite's file locks with the busy timeout order their writes.
// Every failure raises SqliteError; a closed connection raises the wrapper's
// "Database not open" (code 1000).

#include <string>

#include "data/sqlite/SqlValue.h"
#include "data/sqlite/SqliteQuery.h"
#include "data/sqlite/SqliteStatement.h"

struct sqlite3;

class SqliteDatabase {
public:
    // How long a statement waits for another connection's lock before it
    // fails with SQLITE_BUSY.
    static constexpr int kDefaultBusyTimeoutMs = 60000;

    explicit SqliteDatabase(int busyTimeoutMs = kDefaultBusyTimeoutMs) noexcept;
    SqliteDatabase(SqliteDatabase&& other) noexcept;
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
    SqliteDatabase(const SqliteDatabase&) = delete;  // owns the handle
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    // Opens (creating when missing) the file of that UTF-8 path, closing the
    // connection held before. A missing folder raises SQLITE_CANTOPEN.
    void Open(const std::string& utf8Path);
    // Closes the connection if open; it may be opened again.
    void Close() noexcept;
    bool IsOpen() const noexcept { return db_ != nullptr; }

    // Applies at once to an open connection and to later opens.
    void SetBusyTimeout(int milliseconds);
    int BusyTimeout() const noexcept { return busyTimeoutMs_; }

    // Runs one statement with its parameters bound in order and returns the
    // rows it inserted, updated or deleted (0 for other statements).
    int Exec(const std::string& sql, const SqlParams& params = {});
    // A cursor on the first result row of one query.
    SqliteQuery Query(const std::string& sql, const SqlParams& params = {});
    // Compiles one statement. Text holding a second statement is refused, so a
    // statement can never carry another one along.
    SqliteStatement Prepare(const std::string& sql);

    // Whether a table of that name exists (names compare case-insensitively).
    bool TableExists(const std::string& name);
    // Whether a transaction is open on this connection.
    bool InTransaction() const noexcept;

private:
    sqlite3* Handle() const;

    sqlite3* db_ = nullptr;
    int busyTimeoutMs_;
};
