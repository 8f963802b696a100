#include "data/sqlite/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

#include "data/sqlite/SqliteError.h"

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* statement) noexcept : db_(db), statement_(statement) {}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement_);
        db_ = std::exchange(other.db_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

sqlite3_stmt* SqliteStatement::Handle() const {
    if (!statement_) throw SqliteError::Wrapper("Statement not prepared");
    return statement_;
}

void SqliteStatement::Check(int code) const {
    if (code != SQLITE_OK) throw SqliteError::FromConnection(db_, code);
}

void SqliteStatement::Bind(int index, const std::string& text) {
    Check(sqlite3_bind_text64(Handle(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SqliteStatement::Bind(int index, const char* text) {
    if (!text) {
        BindNull(index);
        return;
    }
    Check(sqlite3_bind_text(Handle(), index, text, -1, SQLITE_TRANSIENT));
}

void SqliteStatement::Bind(int index, int value) {
    Check(sqlite3_bind_int(Handle(), index, value));
}

void SqliteStatement::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(Handle(), index, value));
}

void SqliteStatement::Bind(int index, const void* bytes, std::size_t size) {
    // SQLite binds NULL for a null pointer, whatever the size: an empty blob
    // has to be bound as a zero-length zeroblob instead.
    if (size == 0) {
        Check(sqlite3_bind_zeroblob(Handle(), index, 0));
        return;
    }
    if (!bytes) throw SqliteError::Wrapper("Blob of " + std::to_string(size) + " bytes without data");
    Check(sqlite3_bind_blob64(Handle(), index, bytes, size, SQLITE_TRANSIENT));
}

void SqliteStatement::Bind(int index, const std::vector<std::uint8_t>& bytes) {
    Bind(index, bytes.data(), bytes.size());
}

void SqliteStatement::Bind(int index, std::nullptr_t) {
    BindNull(index);
}

void SqliteStatement::BindNull(int index) {
    Check(sqlite3_bind_null(Handle(), index));
}

void SqliteStatement::Bind(int index, const SqlValue& value) {
    std::visit([this, index](const auto& v) { Bind(index, v); }, value);
}

void SqliteStatement::BindAll(const SqlParams& params) {
    // A missing value would silently bind NULL, a spare one would be lost.
    const int expected = sqlite3_bind_parameter_count(Handle());
    if (static_cast<std::size_t>(expected) != params.size())
        throw SqliteError::Wrapper("Statement has " + std::to_string(expected) + " parameters, " +
                                   std::to_string(params.size()) + " values given");
    for (std::size_t i = 0; i < params.size(); ++i) Bind(static_cast<int>(i + 1), params[i]);
}

bool SqliteStatement::Step() {
    const int code = sqlite3_step(Handle());
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // Take the message before the reset, which may replace it.
    SqliteError error = SqliteError::FromConnection(db_, code);
    sqlite3_reset(statement_);
    throw error;
}

int SqliteStatement::Execute() {
    const sqlite3_int64 totalBefore = sqlite3_total_changes64(db_);
    while (Step()) {}
    // sqlite3_changes keeps the count of the last data change, which a
    // "begin" or "create" would otherwise report as its own.
    const bool changedRows = sqlite3_total_changes64(db_) != totalBefore;
    const int changed = changedRows ? sqlite3_changes(db_) : 0;
    sqlite3_reset(statement_);
    return changed;
}

void SqliteStatement::Reset() {
    // The result of reset repeats the last step's error, already reported.
    sqlite3_reset(Handle());
}
