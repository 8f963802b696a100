// CUserBook's writes to userbook.db: the textbook-wide updates of the pages,
// the rows stored by a download or a received state, and a study session.
// Each write holds the object's lock and is one transaction.

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "data/common/ErrorReport.h"
#include "data/db/StatementError.h"
#include "data/userbook/UserBook.h"
#include "data/userbook/UserBookStatements.h"

namespace {

constexpr const char* kClearCurrentBook = "update BookInfo set iscurrent=0 where iscurrent=1";
constexpr const char* kMarkCurrentBook = "update BookInfo set iscurrent=1 where code=?";
constexpr const char* kSetUnitScore = "update UnitInfo set nScore=? where code=?";
constexpr const char* kSetUnitPlan = "update UnitInfo set startdate=?, enddate=? where code=?";

constexpr const char* kDeleteBookRow = "delete from BookInfo where code=?";
constexpr const char* kDeleteWordsOfBook =
    "delete from WordInfo where unitcode in (select code from UnitInfo where bookcode=?)";
constexpr const char* kDeleteUnitsOfBook = "delete from UnitInfo where bookcode=?";
constexpr const char* kInsertBookRow = "insert into BookInfo values(?,?,?,?,?,?)";
constexpr const char* kDeleteUnitRowOfBook = "delete from UnitInfo where code=? and bookcode=?";
// Word rows name their unit but not their textbook: the rows of a unit code
// that another textbook has too belong to both, so a received state of one
// textbook deletes only the rows of the units it alone has.
constexpr const char* kDeleteWordsOfOwnUnits =
    "delete from WordInfo where unitcode in (select u.code from UnitInfo u where u.bookcode=?1 "
    "and not exists (select 1 from UnitInfo o where o.code=u.code and o.bookcode<>?1))";
constexpr const char* kCountUnitOfOtherBooks = "select count(*) from UnitInfo where code=? and bookcode<>?";
constexpr const char* kDeleteWordOfUnit = "delete from WordInfo where unitcode=? and code=?";
constexpr const char* kInsertUnitRow = "insert into UnitInfo values(?,?,?,?,?,?,?,?,?)";
constexpr const char* kDeleteWordRow = "delete from WordInfo where code=? and unitcode=?";
constexpr const char* kDeleteWordsOfUnit = "delete from WordInfo where unitcode=?";
constexpr const char* kInsertWordRow = "insert into WordInfo values(?,?,?,'',0)";
constexpr const char* kInsertPlannedWordRow = "insert into WordInfo values(?,?,?,?,?)";
constexpr const char* kSelectPlanDaysOfBook =
    "select unitcode, code, study_date, task_status from WordInfo where study_date<>'' and unitcode in "
    "(select code from UnitInfo where bookcode=?)";

constexpr const char* kUpdateBookState = "update BookInfo set nState=?, iscurrent=?, last_study_date=? where code=?";
// By textbook too: another textbook's unit of the same code keeps its state.
constexpr const char* kUpdateUnitState =
    "update UnitInfo set nHasStduyedCount=?, nState=?, nScore=?, test_date=?, last_study_date=? "
    "where code=? and bookcode=?";
constexpr const char* kUpdateWordState = "update WordInfo set nState=? where code=? and unitcode=?";

constexpr const char* kInTransactionFunc = "bool CUserBook::InTransaction(std::function<void()> body)";
constexpr const char* kInTransactionText = "InTransaction";
constexpr const char* kUpdateToDbFunc = "int CUserBook::UpdateToDb(tagUserBookInfo strUserBookInfo,CUserUnit* strUserUnit)";
constexpr const char* kWordInfoText = "SaveUserBook_WordInfo";

SqlParams UnitRow(const std::string& bookCode, const CUserUnit& unit, const std::string& start,
                  const std::string& end) {
    return {unit.code,
            unit.nhasstudycount,
            unit.nState,
            unit.nScore,
            userbook::TimeOrEmpty(unit.test_date),
            userbook::TimeOrEmpty(unit.last_study_date),
            bookCode,
            start,
            end};
}

// A word's day in the plan and whether its task is done, by unit and word code.
using PlanDaysByWord = std::map<std::pair<std::string, std::string>, std::pair<std::string, int>>;

// The plan days of the textbook's words, when the received state brings the
// plan this computer has (both days the same): the state carries the plan's
// days but not its words', which would otherwise leave the plan without a
// word in it after every online sign-in. Another plan, or none, keeps nothing.
PlanDaysByWord KeptPlanDays(CDBAccess& db, const tagUserBook& received) {
    PlanDaysByWord kept;
    if (received.startdate.empty() || received.enddate.empty()) return kept;
    std::string start;
    std::string end;
    if (!db.GetBookPlanDates(received.code, start, end) || start != received.startdate || end != received.enddate) {
        return kept;
    }
    for (SqliteQuery row = db.Query(kSelectPlanDaysOfBook, {received.code}); !row.Eof(); row.NextRow()) {
        kept[{row.GetStringField(0), row.GetStringField(1)}] = {row.GetStringField(2), row.GetIntField(3)};
    }
    return kept;
}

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

void CUserBook::Exec(const char* sql, const SqlParams& params) {
    userbook::RunStatement(m_db, sql, params);
}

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
    RunWrite("void CUserBook::SetCurrentBook", "SetCurrentBook", [&] {
        Exec(kClearCurrentBook, {});
        Exec(kMarkCurrentBook, {bookCode});
    });
}

void CUserBook::SetScore(const std::string& unitCode, int mark) {
    RunWrite("void CUserBook::SetScore", "SetScore", [&] { Exec(kSetUnitScore, {mark, unitCode}); });
}

void CUserBook::SetUnitPlanDate(const std::string& unitCode, const std::string& start, const std::string& end) {
    RunWrite("void CUserBook::SetUnitPlanDate", "SetUnitPlanDate",
             [&] { Exec(kSetUnitPlan, {start, end, unitCode}); });
}

// Words first: they are found through the unit rows deleted after them.
void CUserBook::DeleteBook(const std::string& bookCode) {
    RunWrite("void CUserBook::DeleteBook", "DeleteBook", [&] {
        Exec(kDeleteBookRow, {bookCode});
        Exec(kDeleteWordsOfBook, {bookCode});
        Exec(kDeleteUnitsOfBook, {bookCode});
    });
}

// ---- Rows of a download or a received state ----

void CUserBook::SaveUserBook_BookInfo(const tagUserBookInfo& book) {
    RunWrite("void CUserBook::SaveUserBook_BookInfo(tagUserBookInfo strUserBookInfo)", kWordInfoText, [&] {
        Exec(kDeleteBookRow, {book.code});
        Exec(kInsertBookRow, {book.code, book.nState, book.iscurrent, userbook::TimeOrEmpty(book.last_study_date),
                              book.startdate, book.enddate});
    });
}

void CUserBook::SaveUserBook_UnitInfo(const std::string& bookCode, const CUserUnit& unit) {
    RunWrite("void CUserBook::SaveUserBook_WordInfo", kWordInfoText, [&] {
        Exec(kDeleteUnitRowOfBook, {unit.code, bookCode});
        Exec(kInsertUnitRow, UnitRow(bookCode, unit, "", ""));
    });
}

void CUserBook::SaveUserBook_WordInfo(const std::string& unitCode, const std::string& wordCode, int nState) {
    RunWrite("void CUserBook::SaveUserBook_WordInfo", kWordInfoText, [&] {
        Exec(kDeleteWordRow, {wordCode, unitCode});
        Exec(kInsertWordRow, {wordCode, nState, unitCode});
    });
}

void CUserBook::SaveUnits(const tagUserBook& book) {
    RunWrite("void CUserBook::SaveUnits", "SaveUnits", [&] { SaveUnitsLocked(book); });
}

bool CUserBook::SaveUnitsTransaction(const std::map<std::string, tagUserBook>& books) {
    return RunWrite("void CUserBook::SaveUnits", "SaveUnits", [&] {
        for (const auto& entry : books) SaveUnitsLocked(entry.second);
    });
}

// The units go under the record's textbook code, whatever their own bookcode
// says; their words lose their plan days unless the state brings the plan
// they belong to. Another textbook's unit of the same code keeps its row and
// its words; of such a shared unit only the received words' rows are replaced.
void CUserBook::SaveUnitsLocked(const tagUserBook& book) {
    const PlanDaysByWord kept = KeptPlanDays(m_db, book);
    SaveUserBook_BookInfo(static_cast<const tagUserBookInfo&>(book));
    // Words of units the new state no longer has would linger without a unit.
    Exec(kDeleteWordsOfOwnUnits, {book.code});
    Exec(kDeleteUnitsOfBook, {book.code});
    for (const auto& [code, unit] : book.units) {
        const bool shared = m_db.Query(kCountUnitOfOtherBooks, {unit->code, book.code}).GetIntField(0) > 0;
        Exec(kDeleteUnitRowOfBook, {unit->code, book.code});
        Exec(kInsertUnitRow, UnitRow(book.code, *unit, unit->startdate, unit->enddate));
        if (shared) {
            for (const tagUnitWord& word : unit->words) Exec(kDeleteWordOfUnit, {unit->code, word.code});
        } else {
            Exec(kDeleteWordsOfUnit, {unit->code});
        }
        for (const tagUnitWord& word : unit->words) {
            const auto planned = kept.find({unit->code, word.code});
            if (planned == kept.end()) {
                Exec(kInsertWordRow, {word.code, word.nState, unit->code});
            } else {
                const auto& [day, status] = planned->second;
                Exec(kInsertPlannedWordRow, {word.code, word.nState, unit->code, day, status});
            }
        }
    }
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
             kWordInfoText, [&] {
                 Exec(kUpdateBookState,
                      {book.nState, book.iscurrent, userbook::TimeOrEmpty(book.last_study_date), book.code});
                 Exec(kUpdateUnitState, {unit.nhasstudycount, unit.nState, unit.nScore,
                                         userbook::TimeOrEmpty(unit.test_date),
                                         userbook::TimeOrEmpty(unit.last_study_date), unit.code, unit.bookcode});
                 for (const tagUnitWord& word : unit.words) Exec(kUpdateWordState, {word.nState, word.code, unit.code});
             });
}
