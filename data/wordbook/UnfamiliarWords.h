#pragma once
// CUnfamiliarWords: the pupil's unfamiliar-word book, the UnfamiliarWords
// table of the user's UnfamiliarWordsInfo.db. It loads and counts the book,
// picks today's review list, serves the unfamiliar-word study and tests,
// tracks the second study pass of a unit's words, marks deleted words, and
// writes and uploads the book's cache file.
//
// Every operation opens a connection of its own and closes it before it
// returns, so any number of objects may exist at once. The loaded records
// carry no sound bytes (Size says how many the word has); a word's sound is
// read from the book when the word is handed out or asked for. Copies share
// the loaded records. Window thread only.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "data/net/HttpRequest.h"
#include "data/wordbook/TodayWords.h"
#include "data/wordbook/WordBookTable.h"

class CUnfamiliarWords {
public:
    CUnfamiliarWords() = default;  // on the signed-in user's book
    explicit CUnfamiliarWords(wordbook::BookLocation location) : location_(std::move(location)) {}

    // Loads every row, in table order, and returns a copy of the list, which
    // shares the records. After a failure: the list as it stood.
    WordRecordList GetUnfamiliarWordsInfo();
    // Counts the rows; after a failure: the previous count.
    int GetUnfamiliarWordsNum();
    // Today's review list: copies of the rows that are due now (in the book,
    // and AddDate + State days at or before now), in table order.
    std::unique_ptr<CTodayWords> getTodayWords();
    // The index-th loaded word still in the book (Flag 0), with its own
    // sound; null for an index outside them or a book never loaded.
    std::unique_ptr<tagWord> GetNextWord(int index);
    // The stored sound of a loaded word, for a page that plays it.
    std::vector<std::uint8_t> GetSound(const WordRecord& record) const;

    // The unit's rows still waiting for the second study pass (0 after a failure).
    int GetSecondWordsCount(const std::string& unitCode);
    // The unit's rows with the second study pass waiting or done, in table
    // order, with their sounds (empty after a failure).
    WordRecordList GetUnitSecondWords(const std::string& unitCode);
    // Marks the second study of the word's rows done.
    void UpdateSecondSign(const std::string& code);
    // Adds 1 to the review count of the word's rows.
    void UpdateStudyCount(const std::string& code);
    // Marks the word's rows deleted by the pupil: Flag 2, nSign 2, State 3.
    void DelWord(const std::string& code);

    // Writes the book of that database as the cache file at cachePath; for an
    // empty book nothing is written and an older file stays.
    void WriteCacheFile(const std::string& cachePath, const std::string& databasePath, const std::string& userId);
    // Uploads the cache file; once the service accepts it, the file is
    // deleted and the gone words it carried are removed from the book.
    void UpdateCacheOfServer(const std::string& cachePath, const std::string& databasePath);

    // A "%Y-%m-%d %H:%M:%S" text as local time; -1 for an empty text or one
    // that is no time.
    static std::time_t ParseDateTime(const std::string& text);
    // The local time as "%Y-%m-%d %H:%M:%S".
    static std::string FormatDateTime(std::time_t t);

    const WordRecordList& Words() const { return m_words; }
    // Replaces the list, e.g. by a copy of another object's list.
    void SetWords(WordRecordList words) { m_words = std::move(words); }

private:
    wordbook::BookLocation location_;
    WordRecordList m_words;
    int m_count = 0;
    CHttpRequest m_http;
};
