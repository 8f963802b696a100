// userbook.db: every statement on its BookInfo, UnitInfo and WordInfo
// tables, their row readers, CDBAccess's study-state and plan statements,
// and the textbook object's writes (UserBookDb.h).
//
// The words of a textbook are the WordInfo rows whose unitcode is the code of
// one of its UnitInfo rows. Plan statements touch those rows only, so a plan
// of one textbook never moves the planned words of another that happen to
// share a word code. Plan blocks are windows in table order (rowid order).

#include "data/db/UserBookDb.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "data/common/PlanDays.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/db/StatementError.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kSelectBooks = "SELECT * from BookInfo";
constexpr const char* kSelectCurrentBook = "select * from BookInfo where iscurrent=1 ";
constexpr const char* kSelectBookByCode = "select * from BookInfo where code=?";
constexpr const char* kSelectUnitsOfBook = "select * from UnitInfo where bookcode=?";
constexpr const char* kSelectWordsOfUnit = "select * from WordInfo where unitcode=?";

constexpr const char* kCountBookWords =
    "select count(*) from WordInfo where unitcode in (select code from UnitInfo where bookcode=?)";
constexpr const char* kCountOpenTasks =
    "select count(*) from WordInfo where study_date<>'' and study_date>=? and task_status=0 "
    "and unitcode in (select code from UnitInfo where bookcode=?)";
constexpr const char* kCountDayPlanned = "select count(*) from wordinfo where study_date=?";
constexpr const char* kCountDayDone =
    "select count(task_status),study_date from wordinfo where study_date=? and task_status>0 and unitcode  "
    "in(select code from unitInfo where  bookcode in (select code from bookInfo where isCurrent=1))";
constexpr const char* kCountDayPlannedOfCurrentBook =
    "select count(*) from wordinfo where study_date=? and unitcode  "
    "in(select code from unitInfo where  bookcode in (select code from bookInfo where isCurrent=1))";
constexpr const char* kSelectCurrentBookCode = "select code from bookinfo where iscurrent=1";
constexpr const char* kSelectBookPlan = "select startdate, enddate from BookInfo where code=?";
constexpr const char* kSelectUnitPlan = "select startdate, enddate from UnitInfo where code=?";
constexpr const char* kSelectFirstOverdueDay =
    "select min(study_date) from WordInfo where study_date<>'' and study_date<? and task_status=0 "
    "and unitcode in (select code from UnitInfo where bookcode=?)";

constexpr const char* kUpdateBookPlan = "update BookInfo set startdate=?, enddate=? where code=?";
// Parameters: day, textbook code, window size (-1: all the rest), window offset.
constexpr const char* kAssignPlanBlock =
    "update WordInfo set study_date=?, task_status=0 where rowid in "
    "(select rowid from WordInfo where unitcode in (select code from UnitInfo where bookcode=?) "
    "order by rowid limit ? offset ?)";
// Parameters: day, from, textbook code, window size (-1: all the rest), window offset.
constexpr const char* kMovePlanBlock =
    "update WordInfo set study_date=? where rowid in "
    "(select rowid from WordInfo where study_date<>'' and study_date>=? and task_status=0 "
    "and unitcode in (select code from UnitInfo where bookcode=?) order by rowid limit ? offset ?)";
constexpr const char* kUpdateTaskDone =
    "update WordInfo set task_status=1 where code=? and study_date=? "
    "and unitcode in (select code from UnitInfo where bookcode=?)";

// The textbook object's writes.
constexpr const char* kClearCurrentBook = "update BookInfo set iscurrent=0 where iscurrent=1";
constexpr const char* kMarkCurrentBook = "update BookInfo set iscurrent=1 where code=?";
constexpr const char* kSetUnitScore = "update UnitInfo set nScore=? where code=?";
constexpr const char* kSetUnitPlan = "update UnitInfo set startdate=?, enddate=? where code=?";

constexpr const char* kDeleteBookRow = "delete from BookInfo where code=?";
constexpr const char* kDeleteWordsOfBook =
    "delete from WordInfo where unitcode in (select code from UnitInfo where bookcode=?)";
constexpr const char* kDeleteUnitsOfBook = "delete from UnitInfo where bookcode=?";
constexpr const char* kInsertBookRow =
    "insert into BookInfo (code, nState, iscurrent, last_study_date, startdate, enddate) values(?,?,?,?,?,?)";
constexpr const char* kDeleteUnitRowOfBook = "delete from UnitInfo where code=? and bookcode=?";
// Word rows name their unit but not their textbook: the rows of a unit code
// that another textbook has too belong to both, so a received state of one
// textbook deletes only the rows of the units it alone has.
constexpr const char* kDeleteWordsOfOwnUnits =
    "delete from WordInfo where unitcode in (select u.code from UnitInfo u where u.bookcode=?1 "
    "and not exists (select 1 from UnitInfo o where o.code=u.code and o.bookcode<>?1))";
constexpr const char* kCountUnitOfOtherBooks = "select count(*) from UnitInfo where code=? and bookcode<>?";
constexpr const char* kDeleteWordOfUnit = "delete from WordInfo where unitcode=? and code=?";
constexpr const char* kInsertUnitRow =
    "insert into UnitInfo (code, nHasStduyedCount, nState, nScore, test_date, last_study_date, bookcode, "
    "startdate, enddate) values(?,?,?,?,?,?,?,?,?)";
constexpr const char* kDeleteWordRow = "delete from WordInfo where code=? and unitcode=?";
constexpr const char* kDeleteWordsOfUnit = "delete from WordInfo where unitcode=?";
constexpr const char* kInsertWordRow =
    "insert into WordInfo (code, nState, unitcode, study_date, task_status) values(?,?,?,'',0)";
constexpr const char* kInsertPlannedWordRow =
    "insert into WordInfo (code, nState, unitcode, study_date, task_status) values(?,?,?,?,?)";
constexpr const char* kSelectPlanDaysOfBook =
    "select unitcode, code, study_date, task_status from WordInfo where study_date<>'' and unitcode in "
    "(select code from UnitInfo where bookcode=?)";

constexpr const char* kUpdateBookState = "update BookInfo set nState=?, iscurrent=?, last_study_date=? where code=?";
// By textbook too: another textbook's unit of the same code keeps its state.
constexpr const char* kUpdateUnitState =
    "update UnitInfo set nHasStduyedCount=?, nState=?, nScore=?, test_date=?, last_study_date=? "
    "where code=? and bookcode=?";
constexpr const char* kUpdateWordState = "update WordInfo set nState=? where code=? and unitcode=?";
constexpr const char* kSetBookLastStudy = "update BookInfo set last_study_date=? where code=?";
// The test date goes with the mark, so a later look at the unit (or the
// cache sent to the service) knows when the mark was made.
constexpr const char* kSetUnitTestResult = "update UnitInfo set nScore=?, test_date=? where code=? and bookcode=?";

// ---- Rows to records ----

// The readers take the columns by name, so a table whose columns lie in
// another order reads the same. One reader per query.
class BookRowReader {
public:
    explicit BookRowReader(const SqliteQuery& query)
        : code_(query.FieldIndex("code")),
          state_(query.FieldIndex("nState")),
          current_(query.FieldIndex("iscurrent")),
          lastStudy_(query.FieldIndex("last_study_date")),
          start_(query.FieldIndex("startdate")),
          end_(query.FieldIndex("enddate")) {}

    tagUserBookInfo Read(const SqliteQuery& row) const {
        tagUserBookInfo book;
        book.code = row.GetStringField(code_);
        book.nState = row.GetIntField(state_);
        book.iscurrent = row.GetIntField(current_);
        book.last_study_date = ParseTime(row.GetStringField(lastStudy_));
        book.startdate = row.GetStringField(start_);
        book.enddate = row.GetStringField(end_);
        return book;
    }

private:
    int code_, state_, current_, lastStudy_, start_, end_;
};

// Without allColumns the unit's plan days are left empty.
class UnitRowReader {
public:
    UnitRowReader(const SqliteQuery& query, bool allColumns)
        : code_(query.FieldIndex("code")),
          studied_(query.FieldIndex("nHasStduyedCount")),
          state_(query.FieldIndex("nState")),
          score_(query.FieldIndex("nScore")),
          testDate_(query.FieldIndex("test_date")),
          lastStudy_(query.FieldIndex("last_study_date")),
          bookCode_(query.FieldIndex("bookcode")),
          start_(allColumns ? query.FieldIndex("startdate") : -1),
          end_(allColumns ? query.FieldIndex("enddate") : -1) {}

    CUserUnit Read(const SqliteQuery& row) const {
        CUserUnit unit;
        unit.code = row.GetStringField(code_);
        unit.nhasstudycount = row.GetIntField(studied_);
        unit.nState = row.GetIntField(state_);
        unit.nScore = row.GetIntField(score_);
        unit.test_date = ParseTime(row.GetStringField(testDate_));
        unit.last_study_date = ParseTime(row.GetStringField(lastStudy_));
        unit.bookcode = row.GetStringField(bookCode_);
        if (start_ >= 0) {
            unit.startdate = row.GetStringField(start_);
            unit.enddate = row.GetStringField(end_);
        }
        return unit;
    }

private:
    int code_, studied_, state_, score_, testDate_, lastStudy_, bookCode_, start_, end_;
};

// Without allColumns the word's plan day and task state are left empty.
class WordRowReader {
public:
    WordRowReader(const SqliteQuery& query, bool allColumns)
        : code_(query.FieldIndex("code")),
          state_(query.FieldIndex("nState")),
          studyDate_(allColumns ? query.FieldIndex("study_date") : -1),
          taskStatus_(allColumns ? query.FieldIndex("task_status") : -1) {}

    tagUnitWord Read(const SqliteQuery& row) const {
        tagUnitWord word;
        word.code = row.GetStringField(code_);
        word.nState = row.GetIntField(state_);
        if (studyDate_ >= 0) {
            word.study_date = row.GetStringField(studyDate_);
            word.task_status = row.GetIntField(taskStatus_);
        }
        return word;
    }

private:
    int code_, state_, studyDate_, taskStatus_;
};

// The limit and offset of block i of `days` blocks of perDay rows; the last
// block takes every row left, so no word is left out of the plan.
SqlParams BlockWindow(int i, int days, int perDay) {
    if (days < 1 || i < 1 || i > days || perDay < 0) {
        throw std::invalid_argument("plan block " + std::to_string(i) + " of " + std::to_string(days) + " with " +
                                    std::to_string(perDay) + " words a day");
    }
    const std::int64_t offset = static_cast<std::int64_t>(i - 1) * perDay;
    const std::int64_t limit = i == days ? -1 : perDay;
    return {limit, offset};
}

// Words a day of a plan: at least one, so a plan with fewer words than days
// fills its first days instead of leaving every word to the last one.
int WordsPerDay(int words, int days) {
    return std::max(1, words / days);
}

plandays::DayNumber PlanDayOrThrow(const std::string& text) {
    const std::optional<plandays::DayNumber> day = plandays::ParseDay(text);
    if (!day) throw std::invalid_argument("not a plan day \"%Y-%m-%d\": \"" + text + "\"");
    return *day;
}

// A plan's start and end, the first row's two columns; false without a row.
bool ReadPlanDates(const SqliteQuery& row, std::string& start, std::string& end) {
    if (row.Eof()) return false;
    start = row.GetStringField(0);
    end = row.GetStringField(1);
    return true;
}

}  // namespace

// ---- Loaders ----

void CDBAccess::GetUserBooks(std::vector<tagUserBookInfo>& books) {
    std::vector<tagUserBookInfo> rows;
    SqliteQuery row = db_.Query(kSelectBooks);
    const BookRowReader reader(row);
    for (; !row.Eof(); row.NextRow()) rows.push_back(reader.Read(row));
    books.insert(books.end(), rows.begin(), rows.end());
}

bool CDBAccess::GetCurrentBook(tagUserBookInfo& book, UserUnitMap& units, int current) {
    SqliteQuery row = current != 0 ? db_.Query(kSelectCurrentBook) : db_.Query(kSelectBookByCode, {book.code});
    if (row.Eof()) return false;
    tagUserBookInfo found = BookRowReader(row).Read(row);
    UserUnitMap loaded;
    LoadUnits(found.code, false, loaded);
    book = std::move(found);
    units.merge(loaded);  // entries already in the map stay
    return true;
}

void CDBAccess::LoadUserUnits(const std::string& bookCode, UserUnitMap& units) {
    UserUnitMap loaded;
    LoadUnits(bookCode, false, loaded);
    units.merge(loaded);
}

void CDBAccess::GetUserUnits(const std::vector<tagUserBookInfo>& books, UserUnitMap& units) {
    UserUnitMap loaded;
    for (const tagUserBookInfo& book : books) LoadUnits(book.code, true, loaded);
    units.merge(loaded);
}

// Units in table order, each with its words in table order; of a unit code
// met twice the first row stays.
void CDBAccess::LoadUnits(const std::string& bookCode, bool allColumns, UserUnitMap& units) {
    SqliteQuery row = db_.Query(kSelectUnitsOfBook, {bookCode});
    const UnitRowReader unitReader(row, allColumns);
    for (; !row.Eof(); row.NextRow()) {
        auto unit = std::make_shared<CUserUnit>(unitReader.Read(row));
        if (units.contains(unit->code)) continue;
        SqliteQuery word = db_.Query(kSelectWordsOfUnit, {unit->code});
        const WordRowReader wordReader(word, allColumns);
        for (; !word.Eof(); word.NextRow()) unit->words.push_back(wordReader.Read(word));
        units.emplace(unit->code, std::move(unit));
    }
}

// ---- Counts, dates and checks ----

int CDBAccess::GetBookWordCount(const std::string& bookCode) {
    return db_.Query(kCountBookWords, {bookCode}).GetIntField(0);
}

int CDBAccess::GetOpenTaskCount(const std::string& bookCode, const std::string& from) {
    return db_.Query(kCountOpenTasks, {from, bookCode}).GetIntField(0);
}

int CDBAccess::GetDayPlannedCount(const std::string& day) {
    return db_.Query(kCountDayPlanned, {day}).GetIntField(0);
}

// Both counts are of the current textbook: a day of its plan is complete
// when done equals planned, whatever other textbooks planned for that day.
void CDBAccess::GetDayStats(const std::string& day, int& done, std::string& doneDay, int& planned) {
    SqliteQuery doneRow = db_.Query(kCountDayDone, {day});
    const int doneCount = doneRow.GetIntField(0);
    std::string doneText = doneRow.GetStringField(1);
    const int plannedCount = db_.Query(kCountDayPlannedOfCurrentBook, {day}).GetIntField(0);
    done = doneCount;
    doneDay = std::move(doneText);
    planned = plannedCount;
}

bool CDBAccess::GetCurrentBookCode(std::string& code) {
    SqliteQuery row = db_.Query(kSelectCurrentBookCode);
    if (row.Eof()) return false;
    code = row.GetStringField(0);
    return true;
}

bool CDBAccess::GetBookPlanDates(const std::string& bookCode, std::string& start, std::string& end) {
    return ReadPlanDates(db_.Query(kSelectBookPlan, {bookCode}), start, end);
}

bool CDBAccess::GetUnitPlanDates(const std::string& unitCode, std::string& start, std::string& end) {
    return ReadPlanDates(db_.Query(kSelectUnitPlan, {unitCode}), start, end);
}

bool CDBAccess::GetFirstOverdueDate(const std::string& bookCode, const std::string& today, std::string& day) {
    SqliteQuery row = db_.Query(kSelectFirstOverdueDay, {today, bookCode});
    if (row.FieldIsNull(0)) return false;  // min() of no rows
    day = row.GetStringField(0);
    return true;
}

void CDBAccess::GetPlanDate(int i, std::time_t base, std::string& day) {
    day = plandays::PlanDayText(base, i);
}

// ---- Writers ----

void CDBAccess::WriteBookPlan(const std::string& bookCode, const std::string& start, const std::string& end) {
    db_.Exec(kUpdateBookPlan, {start, end, bookCode});
}

bool CDBAccess::SetBookPlan(const std::string& bookCode, std::time_t start, std::time_t end) {
    return ExecDML(kUpdateBookPlan, {plandays::LocalDayText(start), plandays::LocalDayText(end), bookCode}) >= 0;
}

void CDBAccess::WritePlanBlock(const std::string& sql, SqlParams params, int i, int days, int perDay) {
    SqlParams window = BlockWindow(i, days, perDay);
    params.insert(params.end(), window.begin(), window.end());
    db_.Exec(sql, params);
}

bool CDBAccess::AssignPlanDay(int i, int days, std::time_t base, int perDay, const std::string& bookCode) {
    try {
        WritePlanBlock(kAssignPlanBlock, {plandays::PlanDayText(base, i), bookCode}, i, days, perDay);
        return true;
    } catch (const SqliteError& error) {
        ShowStatementError(error);
        return false;
    }
}

bool CDBAccess::MovePlanDay(int i, int days, std::time_t base, int perDay, const std::string& bookCode,
                            const std::string& from) {
    try {
        WritePlanBlock(kMovePlanBlock, {plandays::PlanDayText(base, i), from, bookCode}, i, days, perDay);
        return true;
    } catch (const SqliteError& error) {
        ShowStatementError(error);
        return false;
    }
}

int CDBAccess::SetWordTaskDone(const std::string& wordCode, const std::string& bookCode, const std::string& day) {
    return db_.Exec(kUpdateTaskDone, {wordCode, day, bookCode});
}

int CDBAccess::CreateBookPlan(const std::string& bookCode, std::time_t start, std::time_t end) {
    const plandays::DayNumber first = plandays::LocalDay(start);
    const plandays::DayNumber last = plandays::LocalDay(end);
    if (last < first || last - first >= std::numeric_limits<int>::max()) return 0;
    const int days = static_cast<int>(last - first + 1);
    try {
        const int perDay = WordsPerDay(GetBookWordCount(bookCode), days);
        SqliteTransaction transaction(db_);
        WriteBookPlan(bookCode, plandays::DayText(first), plandays::DayText(last));
        for (int i = 1; i <= days; ++i) {
            WritePlanBlock(kAssignPlanBlock, {plandays::DayText(first + i - 1), bookCode}, i, days, perDay);
        }
        transaction.Commit();
        return days;
    } catch (const SqliteError& error) {
        ShowStatementError(error);
        return 0;
    }
}

namespace {

// The days of a re-plan from today: the days left in the plan while it
// lasts, so that no word is moved past its end, where the plan view would no
// longer show it. Once it has ended, as many days as the plan had from the
// first overdue day to its end, and at least one, so that no undone word
// stays on a past day.
int ReplanDays(plandays::DayNumber today, plandays::DayNumber firstOverdue, plandays::DayNumber last) {
    const plandays::DayNumber days = last >= today ? last - today + 1
                                                   : std::max<plandays::DayNumber>(1, last - firstOverdue);
    return static_cast<int>(std::min<plandays::DayNumber>(days, plandays::kMaxPlanDays));
}

}  // namespace

// The open words from the first overdue day on are spread again over the
// days of ReplanDays, today first. Words already done keep their day and
// their tick.
bool CDBAccess::ReplanOverdue() {
    const plandays::DayNumber today = plandays::LocalDay(platform::CurrentClock().Now());
    std::string code, start, end, from;
    if (!GetCurrentBookCode(code) || !GetBookPlanDates(code, start, end)) return false;
    if (start.empty() || end.empty()) return false;
    const plandays::DayNumber last = PlanDayOrThrow(end);
    if (!GetFirstOverdueDate(code, plandays::DayText(today), from)) return false;
    const int days = ReplanDays(today, PlanDayOrThrow(from), last);
    const int perDay = WordsPerDay(GetOpenTaskCount(code, from), days);
    try {
        SqliteTransaction transaction(db_);
        for (int i = 1; i <= days; ++i) {
            WritePlanBlock(kMovePlanBlock, {plandays::DayText(today + i - 1), from, code}, i, days, perDay);
        }
        transaction.Commit();
        return true;
    } catch (const SqliteError& error) {
        ShowStatementError(error);
        return false;
    }
}

void CDBAccess::GetPlanDayStats(PlanDayMap& days) {
    std::string code, start, end;
    if (!GetCurrentBookCode(code) || !GetBookPlanDates(code, start, end)) return;
    if (start.empty() || end.empty()) return;
    const plandays::DayNumber first = PlanDayOrThrow(start);
    const plandays::DayNumber last = PlanDayOrThrow(end);
    PlanDayMap stats;
    for (plandays::DayNumber day = first; day <= last; ++day) {
        tagPlanDayInfo info;
        info.day = plandays::DayText(day);
        std::string doneDay;
        GetDayStats(info.day, info.done, doneDay, info.planned);
        stats.insert_or_assign(info.day, info);
    }
    for (auto& [day, info] : stats) days.insert_or_assign(day, std::move(info));
}

// ---- The textbook object's writes ----

namespace {

void InsertUnitRow(CDBAccess& db, const std::string& bookCode, const CUserUnit& unit, const std::string& start,
                   const std::string& end) {
    db.Exec(kInsertUnitRow,
            {unit.code, unit.nhasstudycount, unit.nState, unit.nScore, FormatTimeOrEmpty(unit.test_date),
             FormatTimeOrEmpty(unit.last_study_date), bookCode, start, end});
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
    SqliteQuery row = db.Query(kSelectPlanDaysOfBook, {received.code});
    const int unit = row.FieldIndex("unitcode");
    const int code = row.FieldIndex("code");
    const int day = row.FieldIndex("study_date");
    const int status = row.FieldIndex("task_status");
    for (; !row.Eof(); row.NextRow()) {
        kept[{row.GetStringField(unit), row.GetStringField(code)}] = {row.GetStringField(day), row.GetIntField(status)};
    }
    return kept;
}

}  // namespace

namespace userbookdb {

void MarkCurrentBook(CDBAccess& db, const std::string& bookCode) {
    db.Exec(kClearCurrentBook);
    db.Exec(kMarkCurrentBook, {bookCode});
}

void SetUnitScore(CDBAccess& db, const std::string& unitCode, int mark) {
    db.Exec(kSetUnitScore, {mark, unitCode});
}

void SetUnitPlan(CDBAccess& db, const std::string& unitCode, const std::string& start, const std::string& end) {
    db.Exec(kSetUnitPlan, {start, end, unitCode});
}

// Words first: they are found through the unit rows deleted after them.
void DeleteBook(CDBAccess& db, const std::string& bookCode) {
    db.Exec(kDeleteBookRow, {bookCode});
    db.Exec(kDeleteWordsOfBook, {bookCode});
    db.Exec(kDeleteUnitsOfBook, {bookCode});
}

void ReplaceBookRow(CDBAccess& db, const tagUserBookInfo& book) {
    db.Exec(kDeleteBookRow, {book.code});
    db.Exec(kInsertBookRow, {book.code, book.nState, book.iscurrent, FormatTimeOrEmpty(book.last_study_date),
                             book.startdate, book.enddate});
}

void ReplaceUnitRow(CDBAccess& db, const std::string& bookCode, const CUserUnit& unit) {
    db.Exec(kDeleteUnitRowOfBook, {unit.code, bookCode});
    InsertUnitRow(db, bookCode, unit, "", "");
}

void ReplaceWordRow(CDBAccess& db, const std::string& unitCode, const std::string& wordCode, int nState) {
    db.Exec(kDeleteWordRow, {wordCode, unitCode});
    db.Exec(kInsertWordRow, {wordCode, nState, unitCode});
}

void ReplaceBookState(CDBAccess& db, const tagUserBook& book) {
    const PlanDaysByWord kept = KeptPlanDays(db, book);
    ReplaceBookRow(db, book);
    // Words of units the new state no longer has would linger without a unit.
    db.Exec(kDeleteWordsOfOwnUnits, {book.code});
    db.Exec(kDeleteUnitsOfBook, {book.code});
    for (const auto& [code, unit] : book.units) {
        const bool shared = db.Query(kCountUnitOfOtherBooks, {unit->code, book.code}).GetIntField(0) > 0;
        db.Exec(kDeleteUnitRowOfBook, {unit->code, book.code});
        InsertUnitRow(db, book.code, *unit, unit->startdate, unit->enddate);
        if (shared) {
            for (const tagUnitWord& word : unit->words) db.Exec(kDeleteWordOfUnit, {unit->code, word.code});
        } else {
            db.Exec(kDeleteWordsOfUnit, {unit->code});
        }
        for (const tagUnitWord& word : unit->words) {
            const auto planned = kept.find({unit->code, word.code});
            if (planned == kept.end()) {
                db.Exec(kInsertWordRow, {word.code, word.nState, unit->code});
            } else {
                const auto& [day, status] = planned->second;
                db.Exec(kInsertPlannedWordRow, {word.code, word.nState, unit->code, day, status});
            }
        }
    }
}

void StoreStudySession(CDBAccess& db, const tagUserBookInfo& book, const CUserUnit& unit) {
    db.Exec(kUpdateBookState, {book.nState, book.iscurrent, FormatTimeOrEmpty(book.last_study_date), book.code});
    db.Exec(kUpdateUnitState, {unit.nhasstudycount, unit.nState, unit.nScore, FormatTimeOrEmpty(unit.test_date),
                               FormatTimeOrEmpty(unit.last_study_date), unit.code, unit.bookcode});
    for (const tagUnitWord& word : unit.words) db.Exec(kUpdateWordState, {word.nState, word.code, unit.code});
}

void StoreTestResult(CDBAccess& db, const std::string& bookCode, const std::string& unitCode, std::time_t studied,
                     const CUserUnit& unit) {
    db.Exec(kSetBookLastStudy, {FormatTimeOrEmpty(studied), bookCode});
    db.Exec(kSetUnitTestResult, {unit.nScore, FormatTimeOrEmpty(unit.test_date), unitCode, bookCode});
}

}  // namespace userbookdb
