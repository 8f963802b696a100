/*
 * Works out which step of a unit is due and turns unit codes, meanings and phonetic texts into
 * what the pages display. The functions keep no state: the caller gathers the counters for
 * UnitStepOf and can hand its result to UnitStepScript for the script name.
 */
#include "pages/LearningPath.h"

#include <algorithm>
#include <cctype>

#include "data/common/TextHelpers.h"
#include "data/userbook/UserBook.h"

namespace pages {

UnitStep UnitStepOf(const UnitCounters& counters) {
    // The order of the tests decides: with 10 words, 8 studied and 3 open for the second pass, the
    // first study still comes first.
    if (counters.studied != counters.words) return UnitStep::FirstStudy;
    if (counters.openSecond >= 1) return UnitStep::SecondStudy;
    // With 10 of 10 studied and none open, a mark of 85 leads to the unit test. A unit without
    // words passes even with mark 0, as it has nothing to test.
    if (counters.mark >= kUnitPassMark || counters.words <= 0) return UnitStep::Passed;
    return UnitStep::UnitTest;
}

const char* UnitStepScript(UnitStep step) {
    switch (step) {
    case UnitStep::FirstStudy: return "firstStudy";
    case UnitStep::SecondStudy: return "secondStudy";
    case UnitStep::UnitTest: return "thirdTest";
    case UnitStep::Passed: return "allOK";
    }
    return "firstStudy";
}

int WordCount(const CUserUnit& unit) {
    return static_cast<int>(unit.words.size());
}

int StudiedCount(const CUserUnit& unit) {
    return static_cast<int>(
        std::count_if(unit.words.begin(), unit.words.end(), [](const tagUnitWord& w) { return w.nState > 0; }));
}

int UnstudiedCount(const CUserUnit& unit) {
    return WordCount(unit) - StudiedCount(unit);
}

int TabUnitNumber(const std::string& unitCode) {
    const std::string tail = unitCode.size() > 2 ? unitCode.substr(unitCode.size() - 2) : unitCode;
    int number = 0;
    for (char c : tail) {
        // The cast matters: isdigit is undefined for a negative char, which a non-ASCII byte can
        // be.
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::string TitleUnitNumber(const std::string& unitCode) {
    if (unitCode.size() < 2) return unitCode;
    const std::string tail = unitCode.substr(unitCode.size() - 2);
    return tail[0] == '0' ? tail.substr(1) : tail;
}

std::string MeaningWithoutBreaks(std::string meaning) {
    ReplaceAll(meaning, "<br>", "");
    return meaning;
}

std::string ListPhonetic(std::string phonetic) {
    ReplaceAll(phonetic, "&#602;", "&#601;");
    ReplaceAll(phonetic, "&#605;", "&#604;r");
    ReplaceAll(phonetic, "!", "l");
    return phonetic;
}

}  // namespace pages
