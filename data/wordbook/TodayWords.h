#pragma once
// CTodayWords: the unfamiliar words due for review today. Handing a word out
// moves it one step up the day ladder (1, 2, 4, 7, 15, 30, 90, 180 days);
// saving writes the new interval back to the book.
//
// Copies share the records: the session keeps one list and the windows work
// on copies of it, and a record lives as long as any list holding it. The
// records carry no sound bytes; a word's sound is read from the book when it
// is handed out. Window thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/wordbook/WordBookTable.h"

class CTodayWords {
public:
    CTodayWords() = default;  // on the signed-in user's book
    explicit CTodayWords(wordbook::BookLocation location) : location_(std::move(location)) {}

    int GetCount() const { return static_cast<int>(m_words.size()); }

    // Word index as a new tagWord with its own sound, the entry moved one
    // ladder step up; its AddDate restarts at now when the new interval has
    // run out by now. Null, changing nothing, for an index outside the list.
    std::unique_ptr<tagWord> GetNextWord(int index);

    // Adds 1 to the review count of the book's rows of that word.
    void UpdateStudyCount(const std::string& code);
    // Stores the record's interval: NextReviewDate := AddDate + State days,
    // then State, NextReviewDate and AddDate on the book's rows of its code.
    int SaveToDb(WordRecord& record);
    // SaveToDb of entry index; nothing for an index outside the list.
    void save(int index);
    // save of the entry handed out last.
    void Save() { save(m_current); }

    // The stored sound of entry index, for a page that plays it; empty for an
    // index outside the list or a word without one.
    std::vector<std::uint8_t> GetSound(int index) const;

    void Append(WordRecordPtr record) { m_words.push_back(std::move(record)); }
    const WordRecordList& Words() const { return m_words; }
    // The index handed out last; -1 before the first.
    int Current() const { return m_current; }

private:
    bool InRange(int index) const { return index >= 0 && index < GetCount(); }

    wordbook::BookLocation location_;
    WordRecordList m_words;
    int m_current = -1;
};
