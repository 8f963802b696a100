#pragma once
// CUserBook: a textbook's content (its CBook) joined with the user's study
// state of it in userbook.db: the BookInfo row, the units with their UnitInfo
// rows and their words with their WordInfo rows. Two roles:
//
//  - the session's textbook object: opened on the user's userbook.db, it runs
//    the textbook-wide updates (current textbook, marks, plan days, received
//    state, deletion, completeness of a download). The window thread and the
//    session's workers use it at the same time, so every database operation
//    holds the object's lock, and a transaction holds it from begin to end:
//    no statement of one thread can fall into another thread's transaction;
//  - a textbook snapshot (LoadSnapshot + ReadContent): the current textbook's
//    row, units, words and content, the word source of the study and test
//    windows (CStudyWords). A snapshot is used by the thread that made it;
//    its content is read-only and may be shared with other snapshots of the
//    same file (ShareContent, UseContent; see BookContentCache.h).
//
// A write of several statements is one transaction: it is stored whole or,
// after a failure, not at all. A statement error is shown to the user in a
// message box (after the lock is released); other failures are reported.

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/book/Book.h"
#include "data/common/Records.h"
#include "data/db/DBAccess.h"
#include "data/userbook/StudyWords.h"

// A unit is passed at this mark or above.
inline constexpr int kUnitPassMark = 90;
inline bool IsUnitPassed(const CUserUnit& unit) {
    return unit.nScore >= kUnitPassMark;
}

// A unit is chosen when its code is longer than this.
inline constexpr std::size_t kMaxUnselectedCodeLength = 14;

class CUserBook final : public CStudyWords {
public:
    CUserBook();
    ~CUserBook();
    CUserBook(const CUserBook&) = delete;  // owns a connection and the textbook's content
    CUserBook& operator=(const CUserBook&) = delete;

    // ---- Database and current unit (UserBook.cpp) ----

    // Opens the user's userbook.db (tables created in a new file); raises
    // SqliteError when it cannot be opened.
    void OpenDb(const std::string& path);
    void CloseDb();

    void SetCurrentUnitCode(const std::string& code) { m_unitCode = code; }
    std::string GetCurrentUnitCode() const override { return m_unitCode; }
    // The current unit; null when no unit is chosen or the map lacks it.
    std::shared_ptr<CUserUnit> CurrentUnit() const;

    // ---- Snapshot (UserBook.cpp) ----

    // Takes the row marked current in db, with its units and their words.
    // False, with nothing changed, when no textbook is current. Raises
    // SqliteError (and BadTimeText for a stored time that is no time).
    bool LoadSnapshot(CDBAccess& db);
    // Reads the textbook file into the content, replacing what was there:
    // CBook::kOk; CBook::kCannotOpen (content empty, as for a textbook not
    // downloaded); CBook::kDamaged when the file is damaged or its counts do
    // not add up: the content is left empty, the failure is reported and
    // ContentError() says what is wrong.
    int ReadContent(const std::string& bokPath);
    // Why the content could not be used; empty when it is sound or absent.
    const std::string& ContentError() const { return m_contentError; }

    // The content read is handed over for sharing: from now on it is the
    // read-only content of this snapshot and of those given it by UseContent.
    std::shared_ptr<const CBook> ShareContent();
    // Takes content shared by another snapshot of the same file, sound.
    void UseContent(std::shared_ptr<const CBook> content);

    const tagUserBookInfo& Info() const { return m_info; }
    const UserUnitMap& Units() const { return m_units; }
    std::shared_ptr<CUserUnit> FindUnit(const std::string& unitCode) const;
    // The textbook's content (read-only).
    const CBook& Book() const { return m_content ? *m_content : *m_book; }
    // The catalogue of the session's textbook object (book.db).
    CBook& Catalogue() { return *m_book; }

    // ---- Word source (UserBook_Words.cpp) ----

    const tagWord* GetNextUnStudyWord() override;
    const tagWord* GetNextWord(int index) override;
    void UpdateWordnState() override;
    int getTestWordCount() override;
    void UpdateSecondSign(const std::string& wordCode) override;
    void TestComplete(int UserId, std::time_t StartTime, int TimeLen, int nScore) override;
    int StudyComplete(int UserId, std::time_t StartTime, int TimeLen, int Type, int WordCount) override;

    // ---- Textbook-wide queries (UserBook_Queries.cpp); they raise to the caller ----

    // Appends every BookInfo row in table order.
    void GetAllBookInfo(std::vector<tagUserBookInfo>& books);
    // Days of the unit's own plan, both ends included; 0 without a plan.
    // Raises std::invalid_argument for a plan day that is no "%Y-%m-%d" date.
    int GetUnitPlanDays(const std::string& unitCode);
    // 1 when there is no current textbook or its plan has no start day, else 0.
    int HasNoStudyPlan();
    // 1 when the textbook has unit rows and its file is sound and holds as
    // many units as there are rows, else 0.
    int LoadBook(const std::string& bookCode);

    // ---- Textbook-wide writes (UserBook_Store.cpp) ----

    // Makes the textbook the only current one; no row is current when the
    // code has none.
    void SetCurrentBook(const std::string& bookCode);
    void SetScore(const std::string& unitCode, int mark);
    void SetUnitPlanDate(const std::string& unitCode, const std::string& start, const std::string& end);
    // Removes the textbook's BookInfo row, its units and their words. The
    // textbook file and the catalogue row stay.
    void DeleteBook(const std::string& bookCode);

    // Replace one row each (the row of that key is deleted, the new one inserted).
    void SaveUserBook_BookInfo(const tagUserBookInfo& book);
    void SaveUserBook_UnitInfo(const std::string& bookCode, const CUserUnit& unit);  // empty plan days
    void SaveUserBook_WordInfo(const std::string& unitCode, const std::string& wordCode, int nState);
    // Replaces a textbook's BookInfo row, all its units and their words
    // (the words' plan days are cleared).
    void SaveUnits(const tagUserBook& book);
    // SaveUnits for every textbook, in map order, as one transaction; false
    // (reported, nothing stored) when it failed.
    bool SaveUnitsTransaction(const std::map<std::string, tagUserBook>& books);

    // Stores a study session's state of the textbook and of one unit in one
    // transaction; opens the user's userbook.db first when the object has no
    // connection. Returns 0.
    int UpdateToDb(const tagUserBookInfo& book, const CUserUnit& unit);
    // The transaction of UpdateToDb.
    void SaveUserBook_BookInfo(const tagUserBookInfo& book, const CUserUnit& unit);

    // Runs body as one transaction on this object's connection, with the lock
    // held throughout; the body calls this object's operations (their errors
    // then abort the whole body). True when committed; after any failure
    // nothing of the body is stored (a statement error is shown, any other
    // failure reported).
    bool InTransaction(const std::function<void()>& body);

    // ---- Textbook-state cache file (UserBook_CacheFile.cpp) ----

    // Writes every textbook's state of the userbook.db at dbPath into the
    // cache file. Uses a connection of its own and none of this object's
    // state. The file is replaced only by a complete new one, and never by
    // one without any textbook.
    void WriteUserBookCacheFile(const std::string& cachePath, const std::string& dbPath,
                                const std::string& userId) const;

private:
    // Runs body under the lock as one transaction, or as part of the one this
    // thread has open. Failures: see InTransaction; func and text are what a
    // failure other than a statement error is reported with.
    bool RunWrite(const char* func, const char* text, const std::function<void()>& body);
    // Fn under the lock; whatever it raises passes.
    template <class Fn>
    auto Locked(Fn&& fn) {
        std::lock_guard lock(m_dbMutex);
        return fn();
    }
    void SaveUnitsLocked(const tagUserBook& book);
    void OpenUserBookDbIfClosed();
    // The words whose codes the unit lists, as the content holds them; null
    // when there is no current unit or no usable content.
    std::shared_ptr<CUserUnit> UnitWithContent() const;
    const tagWord* ContentWord(const std::string& wordCode) const;

    std::unique_ptr<CBook> m_book;           // the catalogue, and the content ReadContent reads
    std::shared_ptr<const CBook> m_content;  // the content once shared
    tagUserBookInfo m_info;
    std::string m_unitCode;
    UserUnitMap m_units;
    std::string m_contentError;

    // Guards m_db and m_transactionDepth. Recursive: the body of a
    // transaction calls the object's own operations.
    std::recursive_mutex m_dbMutex;
    int m_transactionDepth = 0;
    CDBAccess m_db;
};
