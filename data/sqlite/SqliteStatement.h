#pragma once
// A compiled statement of one connection (made by SqliteDatabase::Prepare).
// Owns its sqlite3_stmt and finalizes it on destruction; movable, never
// copied. Used by one thread at a time, as its connection is; the connection
// must stay alive while the statement does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/sqlite/SqlValue.h"

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement {
public:
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;  // owns the handle
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Parameters are numbered from 1. SQLite copies texts and blobs, so the
    // caller's buffers may go away after the call.
    void Bind(int index, const std::string& text);
    void Bind(int index, const char* text);
    void Bind(int index, int value);
    void Bind(int index, std::int64_t value);
    // A blob of `size` bytes; 0 bytes bind an empty blob, not NULL.
    void Bind(int index, const void* bytes, std::size_t size);
    void Bind(int index, const std::vector<std::uint8_t>& bytes);
    void Bind(int index, std::nullptr_t);
    void BindNull(int index);
    void Bind(int index, const SqlValue& value);
    // Binds params[0] to parameter 1, params[1] to parameter 2, ...; the
    // number of values must be the number of parameters.
    void BindAll(const SqlParams& params);

    // Runs the statement to its end and returns the rows it inserted, updated
    // or deleted (0 for any other statement). The statement is reset
    // afterwards, keeping its bindings, so it may run again.
    int Execute();
    // Moves to the next result row: true on a row, false at the end.
    bool Step();
    // Back to the start, keeping the bindings.
    void Reset();

private:
    friend class SqliteDatabase;
    friend class SqliteQuery;
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement) noexcept;

    void Check(int code) const;
    sqlite3_stmt* Handle() const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};
