// CUserBook's writes to userbook.db: the textbook-wide updates of the pages,
// the rows stored by a download or a received state, and a study session.
// Each write holds the object's lock and is one transaction.

#include <exception>
#include <map>
#include <optional>
#include <string>

#include "data/common/ErrorReport.h"
#include "data/db/StatementError.h"
#include "data/db/UserBookDb.h"
#include "data/userbook/UserBook.h"
#include "data/userbook/UserFile.h"

namespace {

constexpr const char* kInTransactionFunc = "bool CUserBook::InTransaction(std::function<void()> body)";
constexpr const char* kInTransactionText = "InTransaction";
constexpr const char* kUpdateToDbFunc =
    "int CUserBook::UpdateToDb(tagUserBookInfo strUserBookInfo,CUserUnit* strUserUnit)";
constexpr const char* kWordInfoText = "SaveUserBook_WordInfo";

// Counts the transactions this object's lock holder has open.
class DepthScope {
public:
    explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
    ~DepthScope() { --depth_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& depth_;
};

}  // namespace

// ---- Transactions ----

bool CUserBook::RunWrite(const char* func, const char* text, const std::function<void()>& body) {
    std::optional<SqliteError> statementError;
    {
        std::lock_guard lock(m_dbMutex);
        if (m_transactionDepth > 0) {
            body();  // part of this thread's open transaction, which handles any failure
            return true;
        }
        try {
            SqliteTransaction transaction = m_db.ScopedTransaction();
            DepthScope depth(m_transactionDepth);
            body();
            transaction.Commit();
            return true;
        } catch (const SqliteError& error) {
            statementError = error;
        } catch (...) {
            ReportCaught(func, text);
            return false;
        }
    }
    // Shown once the lock is free: the box waits for the window thread, which
    // may itself be waiting for this object.
    ShowStatementError(*statementError);
    return false;
}

bool CUserBook::InTransaction(const std::function<void()>& body) {
    return RunWrite(kInTransactionFunc, kInTransactionText, body);
}

// ---- Textbook-wide updates ----

void CUserBook::SetCurrentBook(const std::string& bookCode) {
    RunWrite("void CUserBook::SetCurrentBook", "SetCurrentBook", [&] { userbookdb::MarkCurrentBook(m_db, bookCode); });
}

void CUserBook::SetScore(const std::string& unitCode, int mark) {
    RunWrite("void CUserBook::SetScore", "SetScore", [&] { userbookdb::SetUnitScore(m_db, unitCode, mark); });
}

void CUserBook::SetUnitPlanDate(const std::string& unitCode, const std::string& start, const std::string& end) {
    RunWrite("void CUserBook::SetUnitPlanDate", "SetUnitPlanDate",
             [&] { userbookdb::SetUnitPlan(m_db, unitCode, start, end); });
}

void CUserBook::DeleteBook(const std::string& bookCode) {
    RunWrite("void CUserBook::DeleteBook", "DeleteBook", [&] { userbookdb::DeleteBook(m_db, bookCode); });
}

// ---- Rows of a download or a received state ----

void CUserBook::SaveUserBook_BookInfo(const tagUserBookInfo& book) {
    RunWrite("void CUserBook::SaveUserBook_BookInfo(tagUserBookInfo strUserBookInfo)", kWordInfoText,
             [&] { userbookdb::ReplaceBookRow(m_db, book); });
}

void CUserBook::SaveUserBook_UnitInfo(const std::string& bookCode, const CUserUnit& unit) {
    RunWrite("void CUserBook::SaveUserBook_WordInfo", kWordInfoText,
             [&] { userbookdb::ReplaceUnitRow(m_db, bookCode, unit); });
}

void CUserBook::SaveUserBook_WordInfo(const std::string& unitCode, const std::string& wordCode, int nState) {
    RunWrite("void CUserBook::SaveUserBook_WordInfo", kWordInfoText,
             [&] { userbookdb::ReplaceWordRow(m_db, unitCode, wordCode, nState); });
}

void CUserBook::SaveUnits(const tagUserBook& book) {
    RunWrite("void CUserBook::SaveUnits", "SaveUnits", [&] { SaveUnitsLocked(book); });
}

bool CUserBook::SaveUnitsTransaction(const std::map<std::string, tagUserBook>& books) {
    return RunWrite("void CUserBook::SaveUnits", "SaveUnits", [&] {
        for (const auto& entry : books) SaveUnitsLocked(entry.second);
    });
}

// See userbookdb::ReplaceBookState.
void CUserBook::SaveUnitsLocked(const tagUserBook& book) {
    userbookdb::ReplaceBookState(m_db, book);
}

// ---- A study session ----

int CUserBook::UpdateToDb(const tagUserBookInfo& book, const CUserUnit& unit) {
    try {
        OpenUserBookDbIfClosed();
        SaveUserBook_BookInfo(book, unit);
    } catch (...) {
        ReportCaught(kUpdateToDbFunc, "更新本次学习信息到数据库出错");
    }
    return 0;
}

void CUserBook::OpenUserBookDbIfClosed() {
    Locked([&] {
        if (!m_db.IsOpen()) m_db.OpenUserBookDb(userbook::UserFile("userbook.db"));
    });
}

void CUserBook::SaveUserBook_BookInfo(const tagUserBookInfo& book, const CUserUnit& unit) {
    RunWrite("void CUserBook::SaveUserBook_BookInfo(tagUserBookInfo strUserBookInfo,CUserUnit* strUserUnit)",
             kWordInfoText, [&] { userbookdb::StoreStudySession(m_db, book, unit); });
}
