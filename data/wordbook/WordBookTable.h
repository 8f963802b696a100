#pragma once
// The UnfamiliarWords table as the word book, today's list and the
// instant-word store use it: where the signed-in user's book lives, the
// rows without their sounds, a word's sound on demand, and the updates the
// three run themselves. Every outside value is a bound parameter.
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

// Every row in table order, without the sound bytes: Size says how many the
// row holds (0 without a sound) and Sound stays empty until it is fetched.
// Raises SqliteError, and BadTimeText for a review time that is no time.
std::vector<WordRecord> LoadRowsWithoutSound(CDBAccess& db);

// The stored sound of the word, at most `size` bytes when size > 0; empty
// when the word has none. Raises SqliteError.
std::vector<std::uint8_t> LoadSound(CDBAccess& db, const std::string& code, std::int32_t size);

// The record's sound: its own bytes when it holds them, else the stored ones.
std::vector<std::uint8_t> SoundOf(const WordRecord& record, const BookLocation& location);

// The word handed to the study and test windows: code, spelling, meaning,
// phonetic and the given sound.
std::unique_ptr<tagWord> MakeStudyWord(const WordRecord& record, std::vector<std::uint8_t> sound);

// A due word is in the book and its interval of days has run out at `now`.
bool IsDue(const WordRecord& record, std::time_t now);

// Updates of the rows with that word code, through ExecDML (a database error
// is shown and swallowed). Each returns the rows changed, or -1 after an error.
int SetSecondStudied(CDBAccess& db, const std::string& code);
int AddStudyCount(CDBAccess& db, const std::string& code);
int MarkDeleted(CDBAccess& db, const std::string& code);
// State, NextReviewDate and AddDate of the record.
int SaveInterval(CDBAccess& db, const WordRecord& record);
// Removes the rows of these codes that are still marked gone (Flag 2).
// Raises SqliteError instead of showing it: a purge that failed must not
// count as done.
void PurgeDeleted(CDBAccess& db, const std::vector<std::string>& codes);

}  // namespace wordbook
