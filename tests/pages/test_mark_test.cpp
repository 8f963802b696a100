// The mark of a test and how its words are counted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/TestTally.h"

namespace {

// One row of the table: words asked, words wrong and the mark expected. The wrong count may exceed
// the asked one, as in {2, 3, 0}, where the mark stops at 0 instead of going negative; {0, 0, 0}
// fixes the mark of a test that asked nothing.
struct MarkCase {
    int asked;
    int wrong;
    int mark;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MarkCase; without it a failing row is printed as raw bytes.
void PrintTo(const MarkCase& c, std::ostream* out) {
    *out << c.asked << " asked, " << c.wrong << " wrong";
}

class TestMarkTable : public ::testing::TestWithParam<MarkCase> {};

// The fraction is dropped, not rounded: 3 asked and 1 wrong leaves 2 of 3, 66.67 percent, and the
// mark is 66.
TEST_P(TestMarkTable, IsTheWholePercentOfWordsRight) {
    EXPECT_EQ(TestMark(GetParam().asked, GetParam().wrong), GetParam().mark)
        << GetParam().asked << " asked, " << GetParam().wrong << " wrong";
}

// 9 of 10 is 90 and passes; a float quotient truncated would give 89.
INSTANTIATE_TEST_SUITE_P(Cases, TestMarkTable,
                         ::testing::Values(MarkCase{10, 0, 100}, MarkCase{10, 1, 90}, MarkCase{20, 2, 90},
                                           MarkCase{30, 3, 90}, MarkCase{3, 1, 66}, MarkCase{25, 1, 96},
                                           MarkCase{10, 3, 70}, MarkCase{20, 1, 95}, MarkCase{5, 1, 80},
                                           MarkCase{4, 1, 75}, MarkCase{7, 1, 85}, MarkCase{10, 10, 0},
                                           MarkCase{2, 3, 0}, MarkCase{1, 0, 100}, MarkCase{0, 0, 0}),
                         [](const auto& p) {
                             // GoogleTest wants unique names made of letters, digits and
                             // underscores, so two rows may not share both counts. The first row
                             // becomes Asked10Wrong0.
                             return "Asked" + std::to_string(p.param.asked) + "Wrong" + std::to_string(p.param.wrong);
                         });

tagWord Word(const std::string& code, const std::string& spell, const std::string& chinese) {
    tagWord word;
    word.code = code;
    word.spell = spell;
    word.chinese = chinese;
    return word;
}

// Words are told apart by their index. Indexes 0, 1 and 2 are asked and 0 and 2 are wrong, which
// leaves 1 right of 3 and a mark of 33.
TEST(TestTally, EachWordCountsOnceHoweverOftenItIsShownOrCommitted) {
    const tagWord apple = Word("w1", "apple", "n. 苹果");
    const tagWord pear = Word("w2", "pear", "n. 梨<br>n. 梨树");
    TestTally tally;
    tally.Asked(0);
    tally.Asked(0);  // shown again
    tally.Wrong(0, apple, "aple");
    tally.Wrong(0, apple, "appel");  // committed wrong again
    tally.Asked(1);                  // passed over: asked, not wrong
    tally.Asked(2);
    tally.Wrong(2, pear, " peer ");

    EXPECT_EQ(tally.AskedCount(), 3);
    EXPECT_EQ(tally.WrongCount(), 2);
    EXPECT_EQ(tally.Mark(), 33);
    EXPECT_TRUE(tally.IsWrong(0));
    EXPECT_FALSE(tally.IsWrong(1));
    ASSERT_EQ(tally.WrongAnswers().size(), 2u);
    EXPECT_EQ(tally.WrongAnswers()[0].spell, "apple");
    EXPECT_EQ(tally.WrongAnswers()[0].typed, "appel") << "the latest answer";
    EXPECT_EQ(tally.WrongAnswers()[1].meaning, "n. 梨n. 梨树") << "the senses run together";
    EXPECT_EQ(tally.WrongAnswers()[1].typed, " peer ") << "as typed";
}

// Wrong is called with no Asked before it, and with index 4 while no lower index is known. The
// word still counts as asked, so the mark is 0 of 1, and an empty answer is taken like any other.
TEST(TestTally, AWordAnsweredWrongCountsAsAsked) {
    TestTally tally;
    tally.Wrong(4, Word("w5", "grape", "n. 葡萄"), "");
    EXPECT_EQ(tally.AskedCount(), 1);
    EXPECT_EQ(tally.Mark(), 0);
}

}  // namespace
