#pragma once
// The program's gateway to its local databases. An owner holds one CDBAccess
// per database file it uses, opens it with that file's opener, runs
// statements through it and closes it (or lets the destructor close it).
// Several CDBAccess objects may be open on one file at a time; each is used
// by one thread at a time.
//
// Statement errors of ExecDML are reported and shown to the user in a
// message box (StatementError.h) and swallowed; the openers, Exec, queries
// and UpdateBlob raise SqliteError to their callers, which catch and report it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/common/Records.h"
#include "data/db/Schemas.h"
#include "data/sqlite/SqlValue.h"
#include "data/sqlite/SqliteDatabase.h"
#include "data/sqlite/SqliteError.h"
#include "data/sqlite/SqliteQuery.h"
#include "data/sqlite/SqliteTransaction.h"

// ---- Records of the named statements ----

// Units of textbooks by unit code, as in tagUserBook::units.
using UserUnitMap = std::map<std::string, std::shared_ptr<CUserUnit>>;

// One day of the current textbook's plan.
struct tagPlanDayInfo {
    std::int32_t done = 0;     // the textbook's words planned for the day whose task is done
    std::int32_t planned = 0;  // the textbook's words planned for the day
    std::string day;           // "%Y-%m-%d"
};
// Plan days by day text, which orders them in calendar order.
using PlanDayMap = std::map<std::string, tagPlanDayInfo>;

// One StudyLog row, without its user id.
struct tagStudyLogInfo {
    std::string StartTime;     // "%Y-%m-%d %H:%M:%S"
    std::string StudyTimeLen;  // seconds, as decimal text
    std::int32_t Type = 0;     // study mode
    std::int32_t WordCount = 0;
};

// One TestLog row, without its user id.
struct tagTestLogInfo {
    std::string StartTime;    // "%Y-%m-%d %H:%M:%S"
    std::string TestTimeLen;  // seconds, as decimal text
    std::string BookCode;
    std::string UnitCode;
    std::int32_t Score = 0;
};

// One saved account: an AccountInfo row.
struct tagAccountInfo {
    std::string USER;
    std::string NICK;
    std::string UID;
    std::string PWD;            // as the login page stored it; protecting it is the page's work
    std::string LastLoginTime;  // "%Y-%m-%d %H:%M:%S"
    std::int32_t UTYPE = 0;
    std::int32_t RemeberPWD = 0;  // 1 = remember the password
    std::int32_t AutoLogin = 0;   // 1 = log in automatically
};

// The saved accounts of the machine, most recent login first.
struct tagAccountTable {
    static constexpr int kMaxAccounts = 30;
    std::array<tagAccountInfo, kMaxAccounts> accounts;
    int count = 0;  // entries filled, 0 to kMaxAccounts
};

class CDBAccess {
public:
    CDBAccess() = default;
    ~CDBAccess() = default;                // the connection closes itself
    CDBAccess(const CDBAccess&) = delete;  // owns the connection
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
    // The same, raising SqliteError instead: for a statement inside a
    // transaction, whose failure must take the whole of it back.
    int Exec(const std::string& sql, const SqlParams& params = {});

    // "begin transaction" / "end transaction" through ExecDML.
    void BeginTransaction();
    void EndTransaction();
    // A transaction that rolls back unless committed; raises SqliteError when
    // it cannot begin.
    [[nodiscard]] SqliteTransaction ScopedTransaction();
    // The same in the given mode (Immediate: a read-then-write that no other
    // connection can overtake).
    [[nodiscard]] SqliteTransaction ScopedTransaction(SqliteTransaction::Mode mode);

    // Runs `sql` once with the bytes bound as a blob to parameter 1 (0 bytes
    // store an empty blob) and the code as text to parameter 2. Raises
    // SqliteError.
    void UpdateBlob(const std::string& sql, const void* bytes, std::size_t size, const std::string& code);
    void UpdateBlob(const std::string& sql, const std::vector<std::uint8_t>& bytes, const std::string& code);

    // A cursor on the first row of a query; raises SqliteError.
    SqliteQuery Query(const std::string& sql, const SqlParams& params = {});

    // ---- Named statements, each with its file's other statements and row
    // readers (a select * row is read by column name, so a table whose
    // columns lie in another order reads the same) ----

    // ---- Textbook catalogue of book.db (BookDb.cpp) ----

    // Appends one record per catalogue row, in table order. Raises SqliteError.
    void GetCatalogue(std::vector<tagDownloadBookInfo>& books);
    // Adds code -> name for every catalogue row; of a code listed twice the
    // first row's name stays, and so does an entry already in the map.
    // Raises SqliteError.
    void GetCatalogueNames(std::map<std::string, std::string>& names);
    // Replaces the rows of the book's code by one row of its values, in one
    // transaction. A database error is shown like ExecDML's, nothing is
    // changed, and the result is false. With statementError, the error is
    // reported and the box's text goes there instead of into a box, for a
    // caller that holds a lock the box must not wait under; it shows it once
    // the lock is free.
    bool ReplaceCatalogueRow(const tagDownloadBookInfo& book, std::string* statementError = nullptr);

    // ---- Textbook state and study plans of userbook.db (UserBookDb.cpp) ----
    // Queries raise SqliteError (and BadTimeText for a time column that is no
    // time) and then add nothing to their outs. Writers marked "shown" show a
    // database error like ExecDML and return false.

    // Appends one record per BookInfo row, in table order.
    void GetUserBooks(std::vector<tagUserBookInfo>& books);
    // The first BookInfo row marked current (current not 0) or the row of
    // book.code (current 0) into book, and its units into units with their
    // words (word codes and states only; unit plan dates, word plan days and
    // task states are left empty). False, changing nothing, without a row.
    bool GetCurrentBook(tagUserBookInfo& book, UserUnitMap& units, int current);
    // Adds the textbook's units, each with its words' codes and states (unit
    // plan dates, word plan days and task states left empty). A unit code
    // already in the map keeps its entry.
    void LoadUserUnits(const std::string& bookCode, UserUnitMap& units);
    // As LoadUserUnits for each listed textbook in order, with every column.
    void GetUserUnits(const std::vector<tagUserBookInfo>& books, UserUnitMap& units);

    // The number of the textbook's words.
    int GetBookWordCount(const std::string& bookCode);
    // The textbook's planned words with an open task, planned on `from` or later.
    int GetOpenTaskCount(const std::string& bookCode, const std::string& from);
    // Words of every textbook planned for the day.
    int GetDayPlannedCount(const std::string& day);
    // Of the current textbook's words planned for the day: done := those whose
    // task is done, planned := all of them; doneDay := the day when done > 0,
    // else empty.
    void GetDayStats(const std::string& day, int& done, std::string& doneDay, int& planned);
    // The code of the (first) textbook marked current; false, code unchanged, without one.
    bool GetCurrentBookCode(std::string& code);
    // The textbook's plan days; false, outs unchanged, without its row.
    bool GetBookPlanDates(const std::string& bookCode, std::string& start, std::string& end);
    // The unit's own plan days; false, outs unchanged, without its row.
    bool GetUnitPlanDates(const std::string& unitCode, std::string& start, std::string& end);
    // The earliest day before `today` with an open task of the textbook; a
    // word without a plan day is never overdue. False, day unchanged, without one.
    bool GetFirstOverdueDate(const std::string& bookCode, const std::string& today, std::string& day);
    // The day i calendar days after the local day of base, as "%Y-%m-%d".
    static void GetPlanDate(int i, std::time_t base, std::string& day);

    // Sets the textbook's plan to the local days of start and end. Shown.
    bool SetBookPlan(const std::string& bookCode, std::time_t start, std::time_t end);
    // Block i (1 to days) of a new plan of `days` blocks: the textbook's words
    // (i-1)*perDay to i*perDay-1 in table order, or every word from
    // (i-1)*perDay on for the last block, are planned open on the day i days
    // after base (plandays::NoonOfDayBefore(start) makes block 1 the start
    // day). Words of other textbooks are not touched. Shown.
    bool AssignPlanDay(int i, int days, std::time_t base, int perDay, const std::string& bookCode);
    // Block i of a re-plan: as AssignPlanDay, over the textbook's open words
    // planned on `from` or later; words already done keep their day. Shown.
    bool MovePlanDay(int i, int days, std::time_t base, int perDay, const std::string& bookCode,
                     const std::string& from);
    // Marks done the textbook's words of that code planned for the day and
    // returns how many. Raises SqliteError instead of showing it.
    int SetWordTaskDone(const std::string& wordCode, const std::string& bookCode, const std::string& day);
    // A new plan from the local day of start to that of end, both included:
    // the plan days and the textbook's words spread over them, at least one
    // a day, the rest of the division on the last day, in one transaction.
    // Returns the number of plan days; 0, with nothing changed, when end is
    // before start or a statement fails (shown). Not inside an open transaction.
    int CreateBookPlan(const std::string& bookCode, std::time_t start, std::time_t end);
    // Moves the current textbook's open words from the first overdue day on
    // to the days from today to the plan's end, in one transaction; done
    // words stay where they are. Once the plan has ended they go to as many
    // days from today as the plan had from the first overdue day to its end
    // (at least one), so no undone word stays on a past day; the plan's own
    // days stay. Nothing changes when there is no plan or no overdue word.
    // True when words were moved; a failing write is shown and rolls the
    // whole move back. Queries raise.
    bool ReplanOverdue();
    // One entry per day of the current textbook's plan, start to end; empty
    // without a plan. A plan day text that is no date raises std::invalid_argument.
    void GetPlanDayStats(PlanDayMap& days);

    // ---- Unfamiliar words and instant words of UnfamiliarWordsInfo.db (UnfamiliarWordsDb.cpp) ----
    // Queries raise SqliteError (BadTimeText for a review time that is no time).

    // Every UnfamiliarWords row, in table order, with its sound.
    std::vector<tagMemoryUnfamiliarWordInfo> GetAllUnfamiliarWords();
    // The unit's rows whose second-study mark is 0 or 1, in table order.
    std::vector<tagMemoryUnfamiliarWordInfo> GetUnitSecondWords(const std::string& unitCode);
    // The unit's rows that still need the second study pass (mark 0).
    int GetSecondWordsCount(const std::string& unitCode);
    int GetUnfamiliarWordCount();
    // The number of rows of that word code.
    int UnfamiliarWordExists(const std::string& wordCode);
    bool IsUnfamiliarWord(const std::string& wordCode);

    // ---- Study and test logs of log.db (LogDb.cpp) ----

    // Log rows with the start as local "%Y-%m-%d %H:%M:%S". Shown; false then.
    bool InsertStudyLog(int userId, std::time_t start, int seconds, int type, int wordCount);
    bool InsertTestLog(int userId, std::time_t start, int seconds, const std::string& bookCode,
                       const std::string& unitCode, int score);
    // Appends every StudyLog row and then every TestLog row, in table order.
    void GetLogs(std::vector<tagStudyLogInfo>& studyLogs, std::vector<tagTestLogInfo>& testLogs);

    // ---- Saved accounts of AccountInfo.db (AccountDb.cpp) ----

    // The saved accounts, most recent login first, at most kMaxAccounts; the
    // entries past the count are left empty.
    void GetAccounts(tagAccountTable& table);
    // Replaces the rows of the account's user name by one row of its values,
    // as given, in one transaction. Shown; false then, with nothing changed.
    bool SaveAccount(const tagAccountInfo& account);
    // Removes the rows of that user name: their number, or -1 (shown).
    int DeleteAccount(const std::string& user);

private:
    void OpenWithTables(const std::string& path, std::span<const TableSchema> tables,
                        std::span<const IndexSchema> indexes = {});
    void CreateMissingTables(std::span<const TableSchema> tables);
    void CreateMissingIndexes(std::span<const IndexSchema> indexes) noexcept;
    // Steps of the named statements; they raise SqliteError.
    void LoadUnits(const std::string& bookCode, bool allColumns, UserUnitMap& units);
    // Runs a plan block statement with the block's window appended to params.
    void WritePlanBlock(const std::string& sql, SqlParams params, int i, int days, int perDay);
    void WriteBookPlan(const std::string& bookCode, const std::string& start, const std::string& end);

    SqliteDatabase db_;
    int flag_ = 0;
};
