// The learning path's step of a unit and the small text rules of the
// learning pages.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "pages/LearningPath.h"

namespace {

using pages::UnitCounters;
using pages::UnitStep;

struct StepCase {
    const char* name;
    UnitCounters counters;
    UnitStep step;
};
void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class UnitStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(UnitStepTest, TheFirstTestThatHoldsDecides) {
    EXPECT_EQ(pages::UnitStepOf(GetParam().counters), GetParam().step);
}

// Rows that satisfy several conditions fix the order of the checks: in {5, 3, 2, 0} two words are
// unstudied and two await the second study, yet FirstStudy wins. The pair 89 and 90 pins the pass
// mark, and a unit without words passes even with mark 0.
const StepCase kStepCases[] = {
    {"SomeWordsNotStudied", {5, 4, 0, 100}, UnitStep::FirstStudy},
    {"NotStudiedBeforeSecondStudy", {5, 3, 2, 0}, UnitStep::FirstStudy},
    {"SecondStudyEvenAtAFullMark", {5, 5, 2, 100}, UnitStep::SecondStudy},
    {"StudiedWithAMarkOf89IsTested", {5, 5, 0, 89}, UnitStep::UnitTest},
    {"StudiedWithAMarkOf90IsPassed", {5, 5, 0, 90}, UnitStep::Passed},
    {"NoWordsIsPassedWhateverTheMark", {0, 0, 0, 0}, UnitStep::Passed},
    {"NeverTested", {3, 3, 0, 0}, UnitStep::UnitTest},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// a new row must follow that too.
INSTANTIATE_TEST_SUITE_P(Units, UnitStepTest, ::testing::ValuesIn(kStepCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(UnitStepScript, NamesThePagesFunctions) {
    EXPECT_STREQ(pages::UnitStepScript(UnitStep::FirstStudy), "firstStudy");
    EXPECT_STREQ(pages::UnitStepScript(UnitStep::SecondStudy), "secondStudy");
    EXPECT_STREQ(pages::UnitStepScript(UnitStep::UnitTest), "thirdTest");
    EXPECT_STREQ(pages::UnitStepScript(UnitStep::Passed), "allOK");
}

TEST(UnitCounts, CountStudiedAndUnstudiedWords) {
    CUserUnit unit;
    // Only states above zero count as studied: 1 and 2 do, 0 and -1 do not, so the two counts add
    // up to the four words.
    for (const int state : {1, 0, -1, 2}) {
        tagUnitWord word;
        word.nState = state;
        unit.words.push_back(word);
    }
    EXPECT_EQ(pages::WordCount(unit), 4);
    EXPECT_EQ(pages::StudiedCount(unit), 2);
    EXPECT_EQ(pages::UnstudiedCount(unit), 2);
}

struct NumberCase {
    const char* code;
    int tab;
    const char* title;
};

TEST(UnitNumbers, TabsReadTheLastTwoCharactersTitlesDropALeadingZero) {
    const NumberCase cases[] = {
        {"pep3a_unit_00001", 1, "1"},
        {"pep3a_unit_00002", 2, "2"},
        {"pep3a_unit_00007", 7, "7"},
        {"pep3a_unit_00010", 10, "10"},
        {"pep3a_unit_00012", 12, "12"},
        {"pep3a_unit_00020", 20, "20"},
        {"pep3a_unit_0000a", 0, "a"},
        {"pep3a_unit_000a1", 0, "a1"},
        {"pep3a_unit_0001a", 1, "1a"},
        {"7", 7, "7"},
        {"", 0, ""},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(pages::TabUnitNumber(c.code), c.tab);
        EXPECT_EQ(pages::TitleUnitNumber(c.code), c.title);
    }
}

TEST(ListTexts, MeaningsLoseTheirBreaksAndPhoneticsTheirOldSymbols) {
    // The break goes without a space in its place, and the next check shows that other tags
    // starting with "<b" stay.
    EXPECT_EQ(pages::MeaningWithoutBreaks("n. 尺子<br>v. 统治"), "n. 尺子v. 统治");
    EXPECT_EQ(pages::MeaningWithoutBreaks("<b>不是换行</b>"), "<b>不是换行</b>");
    // The fourth row mixes all three replacements in one text; the last already holds the new
    // symbols and must come back unchanged.
    const std::pair<const char*, const char*> phonetics[] = {
        {"[&#602;]", "[&#601;]"},
        {"[b&#605;d]", "[b&#604;rd]"},
        {"[!ait]", "[lait]"},
        {"[&#602;&#605;!]", "[&#601;&#604;rl]"},
        {"[h&#601;&#712;l&#601;&#650;]", "[h&#601;&#712;l&#601;&#650;]"},
    };
    for (const auto& [given, shown] : phonetics) EXPECT_EQ(pages::ListPhonetic(given), shown) << given;
}

}  // namespace
