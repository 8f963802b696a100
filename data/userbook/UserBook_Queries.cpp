// CUserBook's textbook-wide reads. They report nothing themselves: their
// callers' handlers do.

#include <optional>
#include <stdexcept>

#include "data/app/PathConfig.h"
#include "data/common/PlanDays.h"
#include "data/userbook/UserBook.h"

namespace {

plandays::DayNumber PlanDay(const std::string& text) {
    const std::optional<plandays::DayNumber> day = plandays::ParseDay(text);
    if (!day) throw std::invalid_argument("not a plan day \"%Y-%m-%d\": \"" + text + "\"");
    return *day;
}

}  // namespace

void CUserBook::GetAllBookInfo(std::vector<tagUserBookInfo>& books) {
    Locked([&] { m_db.GetUserBooks(books); });
}

// Calendar days, so a plan across a change of daylight saving time keeps its length.
int CUserBook::GetUnitPlanDays(const std::string& unitCode) {
    std::string start;
    std::string end;
    Locked([&] { m_db.GetUnitPlanDates(unitCode, start, end); });
    if (start.empty() || end.empty()) return 0;
    return static_cast<int>(PlanDay(end) - PlanDay(start)) + 1;
}

int CUserBook::HasNoStudyPlan() {
    return Locked([&] {
        std::string code;
        std::string start;
        std::string end;
        if (!m_db.GetCurrentBookCode(code)) return 1;
        if (!m_db.GetBookPlanDates(code, start, end)) return 1;
        return start.empty() ? 1 : 0;
    });
}

// A damaged file is reported by ReadContent and counts as incomplete.
int CUserBook::LoadBook(const std::string& bookCode) {
    tagUserBookInfo book;
    book.code = bookCode;
    UserUnitMap units;
    Locked([&] { m_db.GetCurrentBook(book, units, 0); });
    if (units.empty()) return 0;
    CUserBook content;
    if (content.ReadContent(CPathConfig::GetInstance().GetBookFile(bookCode)) != CBook::kOk) return 0;
    return content.Book().m_units.size() == units.size() ? 1 : 0;
}
