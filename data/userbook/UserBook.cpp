/*
 * Loads a textbook snapshot in two independent steps: LoadSnapshot takes the user's state from the
 * database, ReadContent takes the textbook from its file. Content lives either in m_book, owned
 * alone, or in m_content once shared, and m_content wins while it is set. Every path that replaces
 * the content therefore has to settle both pointers and the error text.
 */
#include "data/userbook/UserBook.h"

#include <numeric>
#include <utility>

#include "data/common/ErrorReport.h"

namespace {

constexpr const char* kReadContentFunc = "int CUserBook::ReadContent(CString strFileName)";

// A file whose records do not add up (two units or words under one code)
// would hand out wrong or missing words without a sign of trouble.
std::string CountsProblem(const CBook& book) {
    // Units are counted by distinct code: a header announcing 3 with two units under one code
    // leaves 2, a mismatch. A negative count turns into a huge unsigned value and fails too.
    if (static_cast<std::size_t>(book.m_header.unitcount) != book.m_units.size()) {
        return "the header announces " + std::to_string(book.m_header.unitcount) + " units but " +
               std::to_string(book.m_units.size()) + " distinct units were read";
    }
    const std::int64_t announced = std::accumulate(
        book.m_units.begin(), book.m_units.end(), std::int64_t{0},
        [](std::int64_t sum, const auto& entry) { return sum + entry.second->wordcount; });
    if (static_cast<std::size_t>(announced) != book.m_words.size()) {
        return "the units announce " + std::to_string(announced) + " words but " + std::to_string(book.m_words.size()) +
               " distinct words were read";
    }
    return {};
}

}  // namespace

CUserBook::CUserBook() : m_book(std::make_unique<CBook>()) {}

CUserBook::~CUserBook() = default;

void CUserBook::OpenDb(const std::string& path) {
    Locked([&] { m_db.OpenUserBookDb(path); });
}

void CUserBook::CloseDb() {
    Locked([&] { m_db.Close(); });
}

std::shared_ptr<CUserUnit> CUserBook::CurrentUnit() const {
    // A code of 14 characters or fewer means no unit is chosen; one of 15 is looked up.
    if (m_unitCode.size() <= kMaxUnselectedCodeLength) return nullptr;
    return FindUnit(m_unitCode);
}

std::shared_ptr<CUserUnit> CUserBook::FindUnit(const std::string& unitCode) const {
    const auto it = m_units.find(unitCode);
    return it == m_units.end() ? nullptr : it->second;
}

bool CUserBook::LoadSnapshot(CDBAccess& db) {
    // Filled as locals and moved in only on success, so a false return or an exception leaves the
    // old snapshot whole.
    tagUserBookInfo info;
    UserUnitMap units;
    if (!db.GetCurrentBook(info, units, 1)) return false;
    m_info = std::move(info);
    m_units = std::move(units);
    return true;
}

int CUserBook::ReadContent(const std::string& bokPath) {
    // Must go first: Book() prefers m_content, so shared content left here would hide what is read
    // now.
    m_content.reset();
    m_book->Clear();
    m_contentError.clear();
    const int result = m_book->read(bokPath);
    // Returned without a report or error text, since a textbook not yet downloaded is a normal
    // case.
    if (result == CBook::kCannotOpen) return result;
    std::string problem = result == CBook::kDamaged ? m_book->LastError() : CountsProblem(*m_book);
    if (problem.empty()) return CBook::kOk;
    if (result != CBook::kDamaged) problem = "textbook file " + bokPath + " is damaged: " + problem;
    m_book->Clear();
    m_contentError = std::move(problem);
    ReportError(kReadContentFunc, m_contentError);
    return CBook::kDamaged;
}

std::shared_ptr<const CBook> CUserBook::ShareContent() {
    if (!m_content) {
        // Ownership moves without copying the content. A fresh CBook follows at once because other
        // methods dereference m_book unchecked. Further calls return the same pointer.
        m_content = std::shared_ptr<const CBook>(std::move(m_book));
        m_book = std::make_unique<CBook>();
    }
    return m_content;
}

void CUserBook::UseContent(std::shared_ptr<const CBook> content) {
    m_book->Clear();
    m_contentError.clear();
    m_content = std::move(content);
}
