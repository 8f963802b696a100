#pragma once
// CStudyWords: where the study and test windows take the words of a unit
// from, and where they report the end of a session so that the unit's state,
// the textbook's state and the session logs are stored. The textbook snapshot
// (CUserBook) is the implementation. Only the window thread calls it.
//
// Words handed out belong to the source: the caller reads them and plays
// their sound, never frees them, and they stay valid while the source lives.

#include <ctime>
#include <string>

#include "data/common/Records.h"

class CStudyWords {
public:
    // The current unit's first word that is not yet studied; null when there
    // is none. Counts the word as handed out.
    virtual const tagWord* GetNextUnStudyWord() = 0;
    // The current unit's word at position index; null outside the unit.
    virtual const tagWord* GetNextWord(int index) = 0;
    // Stores the end of a unit test: its log row, the mark and the test date.
    virtual void TestComplete(int UserId, std::time_t StartTime, int TimeLen, int nScore) = 0;
    // Stores the end of a study session; always 0.
    virtual int StudyComplete(int UserId, std::time_t StartTime, int TimeLen, int Type, int WordCount) = 0;
    // The number of words of the current unit.
    virtual int getTestWordCount() = 0;
    virtual std::string GetCurrentUnitCode() const = 0;
    // Marks an unfamiliar word's second study as done.
    virtual void UpdateSecondSign(const std::string& wordCode) = 0;
    // Marks the current unit's first unstudied word as studied.
    virtual void UpdateWordnState() = 0;

protected:
    // Not virtual on purpose: a source is destroyed through its own type,
    // never through this interface.
    ~CStudyWords() = default;
};
