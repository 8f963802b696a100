#pragma once
// The one exception of the SQLite wrapper. Its text is "NAME[code]: message",
// the form the program shows to the user when a statement fails, e.g.
// "SQLITE_BUSY[5]: database is locked".

#include <stdexcept>
#include <string>

struct sqlite3;

class SqliteError : public std::runtime_error {
public:
    // Code of the wrapper's own errors (misuse such as a closed connection).
    static constexpr int kWrapperCode = 1000;

    SqliteError(int code, const std::string& message);

    // The error of a failed call on a connection: its code and SQLite's text.
    // A null connection (no handle could be made) takes SQLite's generic text.
    static SqliteError FromConnection(sqlite3* db, int code);
    // An error of the wrapper itself, code kWrapperCode.
    static SqliteError Wrapper(const std::string& message);

    // "SQLITE_ERROR" for 1, "SQLITE_CANTOPEN" for 14 and 270 (an extended code
    // of it), "CPPSQLITE_ERROR" for kWrapperCode, "UNKNOWN_ERROR" otherwise.
    static const char* CodeName(int code);

    int Code() const noexcept { return code_; }
    // The message alone, without the name and code.
    const std::string& Message() const noexcept { return message_; }

private:
    int code_;
    std::string message_;
};

// Inside a catch block: "error=<number>" for the failure in hand: SQLite's
// code of a database error, the errno of a system error, -1 for anything
// else (and outside a catch block). Never throws.
std::string CaughtErrorNumber();
