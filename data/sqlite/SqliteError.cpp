/*
 * Turns SQLite failures into exceptions with a uniform text. The factories pick a code and a
 * message, and the constructor joins them with the name from CodeName for what(), while keeping
 * both parts apart for callers. CaughtErrorNumber works from the other end: it rethrows the
 * exception in hand to learn its type and reduces it to a number.
 */
#include "data/sqlite/SqliteError.h"

#include <sqlite3.h>

#include <exception>
#include <system_error>

namespace {

std::string FormatError(int code, const std::string& message) {
    return std::string(SqliteError::CodeName(code)) + "[" + std::to_string(code) + "]: " + message;
}

}  // namespace

SqliteError::SqliteError(int code, const std::string& message)
    : std::runtime_error(FormatError(code, message)), code_(code), message_(message) {}

SqliteError SqliteError::FromConnection(sqlite3* db, int code) {
    // The connection's text describes its latest failed call, so build the error before using db
    // again. Without a connection the code alone selects the text.
    return SqliteError(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

SqliteError SqliteError::Wrapper(const std::string& message) {
    return SqliteError(kWrapperCode, message);
}

const char* SqliteError::CodeName(int code) {
    // Tested before the mask: 1000 & 0xFF is 232, which matches no case below.
    if (code == kWrapperCode) return "CPPSQLITE_ERROR";
    // The low byte of an extended code is its primary code: 517 & 0xFF is 5, named SQLITE_BUSY,
    // while FormatError still prints 517.
    switch (code & 0xFF) {
    case SQLITE_OK: return "SQLITE_OK";
    case SQLITE_ERROR: return "SQLITE_ERROR";
    case SQLITE_INTERNAL: return "SQLITE_INTERNAL";
    case SQLITE_PERM: return "SQLITE_PERM";
    case SQLITE_ABORT: return "SQLITE_ABORT";
    case SQLITE_BUSY: return "SQLITE_BUSY";
    case SQLITE_LOCKED: return "SQLITE_LOCKED";
    case SQLITE_NOMEM: return "SQLITE_NOMEM";
    case SQLITE_READONLY: return "SQLITE_READONLY";
    case SQLITE_INTERRUPT: return "SQLITE_INTERRUPT";
    case SQLITE_IOERR: return "SQLITE_IOERR";
    case SQLITE_CORRUPT: return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND: return "SQLITE_NOTFOUND";
    case SQLITE_FULL: return "SQLITE_FULL";
    case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL: return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY: return "SQLITE_EMPTY";
    case SQLITE_SCHEMA: return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG: return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH: return "SQLITE_MISMATCH";
    case SQLITE_MISUSE: return "SQLITE_MISUSE";
    case SQLITE_NOLFS: return "SQLITE_NOLFS";
    case SQLITE_AUTH: return "SQLITE_AUTH";
    case SQLITE_FORMAT: return "SQLITE_FORMAT";
    case SQLITE_RANGE: return "SQLITE_RANGE";
    case SQLITE_NOTADB: return "SQLITE_NOTADB";
    case SQLITE_NOTICE: return "SQLITE_NOTICE";
    case SQLITE_WARNING: return "SQLITE_WARNING";
    case SQLITE_ROW: return "SQLITE_ROW";
    case SQLITE_DONE: return "SQLITE_DONE";
    default: return "UNKNOWN_ERROR";
    }
}

std::string CaughtErrorNumber() {
    try {
        // A bare throw with no exception in hand would call std::terminate, so this test comes
        // first.
        if (!std::current_exception()) return "error=-1";
        try {
            throw;
        } catch (const SqliteError& error) {
            return "error=" + std::to_string(error.Code());
        } catch (const std::system_error& error) {
            return "error=" + std::to_string(error.code().value());
        } catch (...) {
            return "error=-1";
        }
    } catch (...) {
        // Reached when building a result string throws: the inner handlers do not catch what one
        // of them throws.
        return {};
    }
}
