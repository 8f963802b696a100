#pragma once
// The word records of the word book, today's list and the instant-word
// store: where the signed-in user's book lives, a word's sound on demand, the
// word handed to the study windows and when a word is due. The statements
// on the book's table are in data/db/UnfamiliarWordsDb.h.
//
// Records are shared (std::shared_ptr) between the book, today's lists, the
// windows' copies and the difficulty worker, so a record lives as long as
// the last list that holds it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/common/Records.h"

class CDBAccess;

using WordRecord = tagMemoryUnfamiliarWordInfo;
using WordRecordPtr = std::shared_ptr<tagMemoryUnfamiliarWordInfo>;
using WordRecordList = std::vector<WordRecordPtr>;

namespace wordbook {

inline constexpr const char* kDatabaseFile = "UnfamiliarWordsInfo.db";
inline constexpr const char* kCacheFile = "unfamiliarWords_cache.xml";
inline constexpr std::int64_t kSecondsPerDay = 86400;

// Where a book lives: a given file, or the signed-in user's
// "UnfamiliarWordsInfo.db", looked up at each use because the user changes
// with a login.
class BookLocation {
public:
    BookLocation() = default;
    explicit BookLocation(std::string path) : path_(std::move(path)) {}

    // Throws std::invalid_argument when the user's name is no plain folder name.
    std::string Path() const;
    // Opens the book with its own connection (creating the table in a new file).
    void Open(CDBAccess& db) const;

private:
    std::string path_;  // empty: the signed-in user's book
};

// The record's sound: its own bytes when it holds them, else the stored ones.
std::vector<std::uint8_t> SoundOf(const WordRecord& record, const BookLocation& location);

// The word handed to the study and test windows: code, spelling, meaning,
// phonetic and the given sound.
std::unique_ptr<tagWord> MakeStudyWord(const WordRecord& record, std::vector<std::uint8_t> sound);

// A due word is in the book and its interval of days has run out at `now`.
bool IsDue(const WordRecord& record, std::time_t now);

}  // namespace wordbook
