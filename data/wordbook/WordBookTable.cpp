/*
 * Finds the book's file, fetches a word's sound on demand, builds the study word and decides
 * whether a word is due.
 */
#include "data/wordbook/WordBookTable.h"

#include <utility>

#include "data/app/PathConfig.h"
#include "data/db/DBAccess.h"
#include "data/db/UnfamiliarWordsDb.h"

namespace wordbook {

std::string BookLocation::Path() const {
    if (!path_.empty()) return path_;
    // No separator is added, so the folder text must already end with one.
    return CPathConfig::GetInstance().GetUserDir() + kDatabaseFile;
}

void BookLocation::Open(CDBAccess& db) const {
    db.OpenUnfamiliarWordsDb(Path());
}

std::vector<std::uint8_t> SoundOf(const WordRecord& record, const BookLocation& location) {
    if (!record.Sound.empty()) return record.Sound;
    // A Size of 0 or less means no stored sound, which saves opening a connection.
    if (record.Size <= 0) return {};
    CDBAccess db;
    location.Open(db);
    return unfamiliarwordsdb::LoadSound(db, record.Code, record.Size);
}

std::unique_ptr<tagWord> MakeStudyWord(const WordRecord& record, std::vector<std::uint8_t> sound) {
    auto word = std::make_unique<tagWord>();
    word->code = record.Code;
    word->spell = record.Spell;
    word->chinese = record.Chinese;
    word->phonetic = record.phonetic;
    // Must come before the move, which takes the bytes out of sound.
    word->soundlen = static_cast<std::int32_t>(sound.size());
    word->sound = std::move(sound);
    return word;
}

// In 64 bits throughout: a damaged interval must not overflow into "due".
bool IsDue(const WordRecord& record, std::time_t now) {
    if (record.Flag != 0) return false;
    // AddDate 1000000 with State 2 gives 1172800, and the word is due from that very second.
    const std::int64_t dueAt = static_cast<std::int64_t>(record.AddDate) + record.State * kSecondsPerDay;
    return dueAt <= static_cast<std::int64_t>(now);
}

}  // namespace wordbook
