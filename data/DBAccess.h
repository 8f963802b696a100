#pragma once
// The program's gateway to its local databases. An owner holds one CDBAccess
// per database file it uses, opens it with that file's opener, runs
// statements through it and closes it (or lets the destructor close it).
// Several CDBAccess objects may be open on one file at a time; each is used
// by one thread at a time.
//
// Statement errors of ExecDML are shown to the user in a message box and
// swallowed; the openers, queries and UpdateBlob raise SqliteError to their
// callers, which catch and report it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "data/Records.h"
#include "data/Schemas.h"
#include "data/sqlite/SqlValue.h"
#include "data/sqlite/SqliteDatabase.h"
#include "data/sqlite/SqliteError.h"
#include "data/sqlite/SqliteQuery.h"
#include "data/sqlite/SqliteTransaction.h"

class CDBAccess {
public:
    CDBAccess() = default;
    ~CDBAccess() = default;  // the connection closes itself
    CDBAccess(const CDBAccess&) = delete;   // owns the connection
    CDBAccess& operator=(const CDBAccess&) = delete;

    // ---- Core: opening, statements, transactions (DBAccess.cpp) ----

    // Each opener opens (or creates) the file of that UTF-8 path and creates
    // those of the file's tables that are missing, so a new file gets all of
    // them and a file left half made is completed. Raises SqliteError when the
    // file cannot be opened or is not a database; the object stays closed then.
    void OpenAccountDb(const std::string& path);          // "AccountInfo.db"
    void OpenUserBookDb(const std::string& path);         // "userbook.db"; sets Flag()
    void OpenBookDb(const std::string& path);             // "book.db"; sets Flag()
    void OpenUnfamiliarWordsDb(const std::string& path);  // "UnfamiliarWordsInfo.db"
    void OpenLogDb(const std::string& path);              // "log.db"

    // Closes the connection if open; the object may be opened again.
    void Close() noexcept { db_.Close(); }
    bool IsOpen() const noexcept { return db_.IsOpen(); }
    // 1 once a textbook database (userbook.db or book.db) was opened, else 0.
    int Flag() const noexcept { return flag_; }

    // Lock wait of this object's statements; 60000 ms unless changed.
    void SetBusyTimeout(int milliseconds) { db_.SetBusyTimeout(milliseconds); }

    // Runs one statement with its values bound in order. A database error is
    // shown in a message box and swallowed: returns the rows changed, or -1
    // after an error. Other exceptions pass.
    int ExecDML(const std::string& sql);
    int ExecDML(const std::string& sql, const SqlParams& params);

    // "begin transaction" / "end transaction" through ExecDML.
    void BeginTransaction();
    void EndTransaction();
    // A transaction that rolls back unless committed; raises SqliteError when
    // it cannot begin.
    [[nodiscard]] SqliteTransaction ScopedTransaction();

    // Runs `sql` once with the bytes bound as a blob to parameter 1 (0 bytes
    // store an empty blob) and the code as text to parameter 2. Raises
    // SqliteError.
    void UpdateBlob(const std::string& sql, const void* bytes, std::size_t size, const std::string& code);
    void UpdateBlob(const std::string& sql, const std::vector<std::uint8_t>& bytes, const std::string& code);

    // A cursor on the first row of a query; raises SqliteError.
    SqliteQuery Query(const std::string& sql, const SqlParams& params = {});

    // ---- Textbook catalogue of book.db (DBAccess.cpp) ----

    // Appends one record per catalogue row, in table order. Raises SqliteError.
    void GetCatalogue(std::vector<tagDownloadBookInfo>& books);
    // Adds code -> name for every catalogue row; of a code listed twice the
    // first row's name stays, and so does an entry already in the map.
    // Raises SqliteError.
    void GetCatalogueNames(std::map<std::string, std::string>& names);
    // Replaces the rows of the book's code by one row of its values, in one
    // transaction. A database error is shown like ExecDML's, nothing is
    // changed, and the result is false.
    bool ReplaceCatalogueRow(const tagDownloadBookInfo& book);

    // ---- Further named statements: one group per file DBAccess_<group>.cpp ----

private:
    void OpenWithTables(const std::string& path, std::span<const TableSchema> tables);
    void CreateMissingTables(std::span<const TableSchema> tables);
    // The message box of a statement error, with the error's text.
    static void ShowStatementError(const SqliteError& error);

    SqliteDatabase db_;
    int flag_ = 0;
};
