#pragma once
// The words of a test, by index, from one of its three sources: the current
// unit of a textbook snapshot, a copy of today's review list, or a copy of
// the unfamiliar-word book's list. The test does not own its source. A unit
// word belongs to the snapshot; a word that a list hands over is held here
// until the next one is taken. Window thread only.

#include <memory>

#include "data/common/Records.h"
#include "data/userbook/StudyWords.h"
#include "data/wordbook/TodayWords.h"
#include "data/wordbook/UnfamiliarWords.h"

enum class TestSource : int {
    Unit = 0,             // the unit test: its mark and wrong words are stored
    TodayWords = 1,       // today's review list: only shown
    UnfamiliarWords = 2,  // the unfamiliar-word book: only shown
};

class TestWords {
public:
    TestWords() = default;
    explicit TestWords(CStudyWords* unit) : source_(TestSource::Unit), unit_(unit) {}
    explicit TestWords(CTodayWords* today) : source_(TestSource::TodayWords), today_(today) {}
    explicit TestWords(CUnfamiliarWords* unfamiliar) : source_(TestSource::UnfamiliarWords), unfamiliar_(unfamiliar) {}

    TestSource Source() const { return source_; }
    CStudyWords* Unit() const { return unit_; }

    // The word at index; null outside the list or without a source. The word
    // taken before, if the list handed it over, is let go.
    const tagWord* At(int index);

    // How many words a list source will ask: today's words, or the words of
    // the unfamiliar-word list still in the book (a deleted word is never
    // asked). 0 for the unit source.
    int ListCount() const;

private:
    TestSource source_ = TestSource::Unit;
    CStudyWords* unit_ = nullptr;
    CTodayWords* today_ = nullptr;
    CUnfamiliarWords* unfamiliar_ = nullptr;
    std::unique_ptr<tagWord> held_;
};
