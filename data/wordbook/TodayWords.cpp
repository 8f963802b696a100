#include "data/wordbook/TodayWords.h"

#include "data/common/ErrorReport.h"
#include "data/db/DBAccess.h"
#include "data/db/UnfamiliarWordsDb.h"
#include "data/sqlite/SqliteError.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kGetNextWordFunc = "tagWord* CTodayWords::GetNextWord";
constexpr const char* kUpdateStudyCountFunc = "void CTodayWords::UpdateStudyCount";
constexpr const char* kSaveToDbFunc = "int CTodayWords::SaveToDb";
constexpr const char* kSaveFunc = "void CTodayWords::save";
constexpr const char* kTodayFailed = "今日任务出错";

// A review before the new interval has run out keeps the count from the day
// the word entered the book; one at or after its end restarts the count at
// the review, so a reviewed word is never due again at once (the last step,
// 180 to 180, always ends there).
void StepUpLadder(WordRecord& entry, std::time_t now) {
    entry.NextReviewInterval();
    const std::int64_t dueAt = static_cast<std::int64_t>(entry.AddDate) + entry.State * wordbook::kSecondsPerDay;
    if (dueAt <= static_cast<std::int64_t>(now)) entry.AddDate = now;
}

}  // namespace

std::unique_ptr<tagWord> CTodayWords::GetNextWord(int index) {
    if (!InRange(index)) return nullptr;
    return Guarded(kGetNextWordFunc, CaughtErrorNumber, [&] {
        WordRecord& entry = *m_words[static_cast<std::size_t>(index)];
        // The sound first: a word that cannot be read is not moved up the ladder.
        std::unique_ptr<tagWord> word = wordbook::MakeStudyWord(entry, wordbook::SoundOf(entry, location_));
        StepUpLadder(entry, platform::CurrentClock().Now());
        m_current = index;
        return word;
    });
}

void CTodayWords::UpdateStudyCount(const std::string& code) {
    Guarded(kUpdateStudyCountFunc, kTodayFailed, [&] {
        CDBAccess db;
        location_.Open(db);
        unfamiliarwordsdb::AddStudyCount(db, code);
    });
}

int CTodayWords::SaveToDb(WordRecord& record) {
    Guarded(kSaveToDbFunc, kTodayFailed, [&] {
        record.NextReviewDate = record.AddDate + record.State * wordbook::kSecondsPerDay;
        CDBAccess db;
        location_.Open(db);
        unfamiliarwordsdb::SaveInterval(db, record);
    });
    return 0;
}

void CTodayWords::save(int index) {
    if (!InRange(index)) return;
    Guarded(kSaveFunc, kTodayFailed, [&] { SaveToDb(*m_words[static_cast<std::size_t>(index)]); });
}

std::vector<std::uint8_t> CTodayWords::GetSound(int index) const {
    if (!InRange(index)) return {};
    return Guarded(kGetNextWordFunc, CaughtErrorNumber,
                   [&] { return wordbook::SoundOf(*m_words[static_cast<std::size_t>(index)], location_); });
}
