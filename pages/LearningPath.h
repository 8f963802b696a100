#pragma once
// A unit's place on the learning path and the small text rules the learning
// pages share: unit numbers taken from unit codes, and the forms in which
// meanings and phonetic transcriptions reach the pages.

#include <string>

#include "data/common/Records.h"

namespace pages {

// The step of a unit's learning path that is due.
enum class UnitStep {
    FirstStudy,   // some words are not yet first-studied
    SecondStudy,  // unfamiliar words of the unit wait for their second pass
    UnitTest,     // everything studied, the mark is below the pass mark
    Passed,       // passed, or a unit without words
};

// What the step is decided from.
struct UnitCounters {
    int words = 0;       // the unit's words
    int studied = 0;     // of them, first-studied (nState above 0)
    int openSecond = 0;  // unfamiliar words of the unit still waiting for the second pass
    int mark = 0;        // the mark of the unit's latest test
};

// The first of these that holds: studied differs from words -> first study;
// open second-study words -> second study; a mark of 90 or more, or no words
// -> passed; otherwise the unit test.
UnitStep UnitStepOf(const UnitCounters& counters);
// The page's script function that shows the step.
const char* UnitStepScript(UnitStep step);

// Words and first-studied words of a unit.
int WordCount(const CUserUnit& unit);
int StudiedCount(const CUserUnit& unit);
// Words whose nState is 0 or less.
int UnstudiedCount(const CUserUnit& unit);

// The unit number of the textbook page's tabs: the leading decimal digits of
// the code's last two characters (of the whole code when it is shorter), 0
// when they start with no digit. "..._0102" -> 2, "..._0110" -> 10, "..x1" -> 0.
int TabUnitNumber(const std::string& unitCode);

// The unit number of the study window's title, as text: the last character
// when the one before it is '0', otherwise the last two. "01" -> "1",
// "10" -> "10", "12" -> "12".
std::string TitleUnitNumber(const std::string& unitCode);

// A meaning as the pages list it: every "<br>" removed.
std::string MeaningWithoutBreaks(std::string meaning);

// A phonetic transcription as the textbook page's first-study list shows it:
// "&#602;" becomes "&#601;", "&#605;" becomes "&#604;r", "!" becomes "l",
// in that order.
std::string ListPhonetic(std::string phonetic);

}  // namespace pages
