// CUserBook as the word source of the study and test windows: words of the
// current unit handed out from the snapshot, and the end of a session stored
// in userbook.db and log.db.

#include <algorithm>
#include <exception>

#include "data/common/ErrorReport.h"
#include "data/db/StatementError.h"
#include "data/db/UnfamiliarWordsDb.h"
#include "data/db/UserBookDb.h"
#include "data/userbook/UserBook.h"
#include "data/userbook/UserFile.h"
#include "platform/Clock.h"

namespace {

// The Func and Text constants are passed to Reported, which uses them when it reports a failure;
// they take no part in finding or storing words.
constexpr const char* kNextUnStudyFunc = "tagWord* CUserBook::GetNextUnStudyWord()";
constexpr const char* kNextUnStudyText = "GetNextUnStudyWord()";
constexpr const char* kNextWordFunc = "tagWord* CUserBook::GetNextWord(int index)";
constexpr const char* kNextWordText = "GetNextWord(int index)";
constexpr const char* kMarkStudiedFunc = "tagWord* CUserBook::UpdateWordnState()";
constexpr const char* kMarkStudiedText = "UpdateWordnState()";
constexpr const char* kWordCountFunc = "int CUserBook::getTestWordCount(void)";
constexpr const char* kWordCountText = "getTestWordCount(void)";
constexpr const char* kCompleteFunc =
    "void CUserBook::TestComplete(int UserId, time_t StartTime, int TimeLen, int nScore)";
constexpr const char* kCompleteText = "TestComplete(int UserId, time_t StartTime, int TimeLen, int nScore)";

// Zero and negative states count as not yet studied, 1 and above as studied.
bool IsUnstudied(const tagUnitWord& word) {
    return word.nState < 1;
}

// Searches in list order, so repeated calls give the same entry until its nState is raised. The
// pointer goes into unit.words and holds only while that vector is not resized.
tagUnitWord* FirstUnstudied(CUserUnit& unit) {
    const auto it = std::find_if(unit.words.begin(), unit.words.end(), IsUnstudied);
    return it == unit.words.end() ? nullptr : &*it;
}

// Runs fn; a failure is reported and gives fallback.
template <class Result, class Fn>
Result Reported(const char* func, const char* text, Result fallback, Fn&& fn) {
    // Result is deduced from fallback as well as used for the return value, which is why callers
    // cast nullptr to the pointer type they need.
    try {
        return fn();
    } catch (...) {
        ReportCaught(func, text);
        return fallback;
    }
}

// The file is opened before the try block, so a failure to open it goes on to the caller's
// handler. A statement error inside the block is shown here and goes no further.
void WriteTestResult(const std::string& bookCode, const std::string& unitCode, std::time_t start,
                     const CUserUnit& unit) {
    CDBAccess db;
    db.OpenUserBookDb(userbook::UserFile("userbook.db"));
    try {
        SqliteTransaction transaction = db.ScopedTransaction();
        userbookdb::StoreTestResult(db, bookCode, unitCode, start, unit);
        transaction.Commit();
    } catch (const SqliteError& error) {
        ShowStatementError(error);
    }
}

}  // namespace

// A recorded content error hides the unit, so callers that need the word itself have one null
// check for that case and for a missing unit.
std::shared_ptr<CUserUnit> CUserBook::UnitWithContent() const {
    if (!m_contentError.empty()) return nullptr;
    return CurrentUnit();
}

// The content's map keeps ownership: the pointer is borrowed and must not outlive that entry. A
// code the content lacks gives null.
const tagWord* CUserBook::ContentWord(const std::string& wordCode) const {
    const BookWordMap& words = Book().m_words;
    const auto it = words.find(wordCode);
    return it == words.end() ? nullptr : it->second.get();
}

// Hands out the word without marking it: until UpdateWordnState is called, the next call finds the
// same entry and raises nhasstudycount again. StudyComplete compares that counter with the number
// of words, so the two calls belong in pairs.
const tagWord* CUserBook::GetNextUnStudyWord() {
    return Reported(kNextUnStudyFunc, kNextUnStudyText, static_cast<const tagWord*>(nullptr), [&]() -> const tagWord* {
        const auto unit = UnitWithContent();
        if (!unit) return nullptr;
        const tagUnitWord* entry = FirstUnstudied(*unit);
        if (!entry) return nullptr;
        // Counted even when the content lacks the word: the
        // window moves on to the next one all the same.
        ++unit->nhasstudycount;
        return ContentWord(entry->code);
    });
}

// The index counts from 0 in the unit's own order: with 5 words, 4 is the last and 5 gives null.
// Neither the word states nor nhasstudycount change here.
const tagWord* CUserBook::GetNextWord(int index) {
    return Reported(kNextWordFunc, kNextWordText, static_cast<const tagWord*>(nullptr), [&]() -> const tagWord* {
        const auto unit = UnitWithContent();
        if (!unit || index < 0 || static_cast<std::size_t>(index) >= unit->words.size()) {
            return nullptr;
        }
        return ContentWord(unit->words[static_cast<std::size_t>(index)].code);
    });
}

// Marks the entry GetNextUnStudyWord has just given, since both search with FirstUnstudied. This
// changes the unit in memory; StudyComplete later hands that unit to UpdateToDb.
void CUserBook::UpdateWordnState() {
    Reported(kMarkStudiedFunc, kMarkStudiedText, 0, [&] {
        if (const auto unit = UnitWithContent()) {
            if (tagUnitWord* entry = FirstUnstudied(*unit)) entry->nState = 1;
        }
        return 0;
    });
}

int CUserBook::getTestWordCount() {
    return Reported(kWordCountFunc, kWordCountText, 0, [&] {
        // CurrentUnit rather than UnitWithContent: counting needs no word content, so a content
        // error does not turn the count into 0.
        const auto unit = CurrentUnit();
        return unit ? static_cast<int>(unit->words.size()) : 0;
    });
}

void CUserBook::UpdateSecondSign(const std::string& wordCode) {
    Reported(kWordCountFunc, kWordCountText, 0, [&] {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(userbook::UserFile("UnfamiliarWordsInfo.db"));
        unfamiliarwordsdb::SetSecondStudied(db, wordCode);
        return 0;
    });
}

void CUserBook::TestComplete(int UserId, std::time_t StartTime, int TimeLen, int nScore) {
    Reported(kCompleteFunc, kCompleteText, 0, [&] {
        const auto unit = CurrentUnit();
        if (!unit) return 0;
        // Date and score go into the unit before anything is written, because WriteTestResult
        // stores from this same unit.
        unit->test_date = platform::CurrentClock().Now();
        unit->nScore = nScore;
        CDBAccess log;
        // The log row is written first and on its own connection. If that throws, Reported ends
        // the call before userbook.db is touched.
        log.OpenLogDb(userbook::UserFile("log.db"));
        log.InsertTestLog(UserId, StartTime, TimeLen, m_info.code, m_unitCode, nScore);
        WriteTestResult(m_info.code, m_unitCode, StartTime, *unit);
        return 0;
    });
}

int CUserBook::StudyComplete(int UserId, std::time_t StartTime, int TimeLen, int Type, int WordCount) {
    return Reported(kCompleteFunc, kCompleteText, 0, [&] {
        const std::time_t now = platform::CurrentClock().Now();
        m_info.last_study_date = now;
        if (const auto unit = CurrentUnit()) {
            unit->last_study_date = now;
            // With 20 words, a counter of 19 leaves the unit at state 1 and 20 brings it to 2. A
            // unit without words gives 0 < 0, which is false, so it also gets 2.
            if (unit->nhasstudycount < static_cast<std::int64_t>(unit->words.size())) {
                unit->nState = 1;
            } else {
                unit->nState = 2;
                // Runs after the unit's own state is set, because the scan reads the states of all
                // units. One unit below 2 leaves the book's state as it was.
                const bool allDone = std::all_of(m_units.begin(), m_units.end(),
                                                 [](const auto& entry) { return entry.second->nState == 2; });
                if (allDone) m_info.nState = 2;
            }
            UpdateToDb(m_info, *unit);  // reports its own failures; the log row is written regardless
        }
        CDBAccess log;
        log.OpenLogDb(userbook::UserFile("log.db"));
        log.InsertStudyLog(UserId, StartTime, TimeLen, Type, WordCount);
        return 0;
    });
}
