// Textbook state and study plans of userbook.db: the loaders of the BookInfo,
// UnitInfo and WordInfo rows, the plan statements and the plan statistics.
//
// The words of a textbook are the WordInfo rows whose unitcode is the code of
// one of its UnitInfo rows. Plan statements touch those rows only, so a plan
// of one textbook never moves the planned words of another that happen to
// share a word code. Plan blocks are windows in table order (rowid order).

#include <algorithm>
#include <limits>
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

// ---- Rows to records ----

tagUserBookInfo ReadBookRow(const SqliteQuery& row) {
    tagUserBookInfo book;
    book.code = row.GetStringField(0);
    book.nState = row.GetIntField(1);
    book.iscurrent = row.GetIntField(2);
    book.last_study_date = ParseTime(row.GetStringField(3));
    book.startdate = row.GetStringField(4);
    book.enddate = row.GetStringField(5);
    return book;
}

CUserUnit ReadUnitRow(const SqliteQuery& row, bool allColumns) {
    CUserUnit unit;
    unit.code = row.GetStringField(0);
    unit.nhasstudycount = row.GetIntField(1);
    unit.nState = row.GetIntField(2);
    unit.nScore = row.GetIntField(3);
    unit.test_date = ParseTime(row.GetStringField(4));
    unit.last_study_date = ParseTime(row.GetStringField(5));
    unit.bookcode = row.GetStringField(6);
    if (allColumns) {
        unit.startdate = row.GetStringField(7);
        unit.enddate = row.GetStringField(8);
    }
    return unit;
}

tagUnitWord ReadWordRow(const SqliteQuery& row, bool allColumns) {
    tagUnitWord word;
    word.code = row.GetStringField(0);
    word.nState = row.GetIntField(1);
    if (allColumns) {
        word.study_date = row.GetStringField(3);
        word.task_status = row.GetIntField(4);
    }
    return word;
}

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
    for (SqliteQuery row = db_.Query(kSelectBooks); !row.Eof(); row.NextRow()) rows.push_back(ReadBookRow(row));
    books.insert(books.end(), rows.begin(), rows.end());
}

bool CDBAccess::GetCurrentBook(tagUserBookInfo& book, UserUnitMap& units, int current) {
    SqliteQuery row = current != 0 ? db_.Query(kSelectCurrentBook) : db_.Query(kSelectBookByCode, {book.code});
    if (row.Eof()) return false;
    tagUserBookInfo found = ReadBookRow(row);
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
    for (SqliteQuery row = db_.Query(kSelectUnitsOfBook, {bookCode}); !row.Eof(); row.NextRow()) {
        auto unit = std::make_shared<CUserUnit>(ReadUnitRow(row, allColumns));
        if (units.contains(unit->code)) continue;
        for (SqliteQuery word = db_.Query(kSelectWordsOfUnit, {unit->code}); !word.Eof(); word.NextRow()) {
            unit->words.push_back(ReadWordRow(word, allColumns));
        }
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
