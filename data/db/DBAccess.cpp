// CDBAccess's core: the openers that complete a file's tables, the
// statements, transactions and queries every named statement runs through.
// The named statements live with their file's statements: UserBookDb.cpp,
// BookDb.cpp, UnfamiliarWordsDb.cpp, LogDb.cpp and AccountDb.cpp.

#include "data/db/DBAccess.h"

#include <algorithm>

#include "data/common/ErrorReport.h"
#include "data/db/StatementError.h"

namespace {

constexpr const char* kBeginTransaction = "begin transaction";
constexpr const char* kEndTransaction = "end transaction";

constexpr const char* kIndexExists = "select count(*) from sqlite_master where type='index' and name=?1 collate nocase";

bool AllTablesExist(SqliteDatabase& db, std::span<const TableSchema> tables) {
    return std::all_of(tables.begin(), tables.end(),
                       [&db](const TableSchema& table) { return db.TableExists(std::string(table.name)); });
}

bool AllIndexesExist(SqliteDatabase& db, std::span<const IndexSchema> indexes) {
    return std::all_of(indexes.begin(), indexes.end(), [&db](const IndexSchema& index) {
        return db.Query(kIndexExists, {std::string(index.name)}).GetIntField(0) > 0;
    });
}

}  // namespace

// ---- Opening ----

void CDBAccess::OpenAccountDb(const std::string& path) {
    OpenWithTables(path, schemas::AccountDb());
}

void CDBAccess::OpenUserBookDb(const std::string& path) {
    OpenWithTables(path, schemas::UserBookDb(), schemas::UserBookDbIndexes());
    flag_ = 1;
}

void CDBAccess::OpenBookDb(const std::string& path) {
    OpenWithTables(path, schemas::BookDb());
    flag_ = 1;
}

void CDBAccess::OpenUnfamiliarWordsDb(const std::string& path) {
    OpenWithTables(path, schemas::UnfamiliarWordsDb(), schemas::UnfamiliarWordsDbIndexes());
}

void CDBAccess::OpenLogDb(const std::string& path) {
    OpenWithTables(path, schemas::LogDb());
}

void CDBAccess::OpenWithTables(const std::string& path, std::span<const TableSchema> tables,
                               std::span<const IndexSchema> indexes) {
    db_.Open(path);
    try {
        CreateMissingTables(tables);
    } catch (...) {
        db_.Close();
        throw;
    }
    CreateMissingIndexes(indexes);
}

// The tables present decide, not whether the file existed: a file left after
// a crash between two creating statements, or an empty file, is completed on
// its next open, and a file that is not a database fails the first read
// without being written to.
void CDBAccess::CreateMissingTables(std::span<const TableSchema> tables) {
    if (AllTablesExist(db_, tables)) return;  // the usual case takes no write lock
    // The write lock first, so another connection cannot create a table
    // between this one's check and its create.
    SqliteTransaction transaction(db_, SqliteTransaction::Mode::Immediate);
    for (const TableSchema& table : tables) {
        if (!db_.TableExists(std::string(table.name))) db_.Exec(std::string(table.createSql));
    }
    transaction.Commit();
}

// Indexes only make the statements faster: a file on which they cannot be
// made (read-only, a full disk) is used without them, and the failure reported.
void CDBAccess::CreateMissingIndexes(std::span<const IndexSchema> indexes) noexcept {
    try {
        if (AllIndexesExist(db_, indexes)) return;
        SqliteTransaction transaction(db_, SqliteTransaction::Mode::Immediate);
        for (const IndexSchema& index : indexes) db_.Exec(std::string(index.createSql));
        transaction.Commit();
    } catch (...) {
        ReportCaught("void CDBAccess::CreateMissingIndexes(std::span<const IndexSchema> indexes)",
                     "the indexes cannot be created");
    }
}

// ---- Statements ----

int CDBAccess::ExecDML(const std::string& sql) {
    return ExecDML(sql, {});
}

int CDBAccess::ExecDML(const std::string& sql, const SqlParams& params) {
    try {
        return db_.Exec(sql, params);
    } catch (const SqliteError& error) {
        ShowStatementError(error);
        return -1;
    }
}

int CDBAccess::Exec(const std::string& sql, const SqlParams& params) {
    return db_.Exec(sql, params);
}

void CDBAccess::BeginTransaction() {
    ExecDML(kBeginTransaction);
}

void CDBAccess::EndTransaction() {
    ExecDML(kEndTransaction);
}

SqliteTransaction CDBAccess::ScopedTransaction() {
    return SqliteTransaction(db_);
}

SqliteTransaction CDBAccess::ScopedTransaction(SqliteTransaction::Mode mode) {
    return SqliteTransaction(db_, mode);
}

void CDBAccess::UpdateBlob(const std::string& sql, const void* bytes, std::size_t size, const std::string& code) {
    SqliteStatement statement = db_.Prepare(sql);
    statement.Bind(1, bytes, size);
    statement.Bind(2, code);
    statement.Execute();
}

void CDBAccess::UpdateBlob(const std::string& sql, const std::vector<std::uint8_t>& bytes, const std::string& code) {
    UpdateBlob(sql, bytes.data(), bytes.size(), code);
}

SqliteQuery CDBAccess::Query(const std::string& sql, const SqlParams& params) {
    return db_.Query(sql, params);
}
