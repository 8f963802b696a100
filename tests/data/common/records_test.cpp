#include "data/common/Records.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace {

struct LadderCase {
    std::int32_t before;
    std::int32_t after;
    std::int32_t flagAfter;
};

class DayLadder : public ::testing::TestWithParam<LadderCase> {};

TEST_P(DayLadder, StepsOnce) {
    tagMemoryUnfamiliarWordInfo word;
    word.State = GetParam().before;
    // The step changes the word in place and returns a pointer to that same word.
    EXPECT_EQ(&word.NextReviewInterval(), &word);
    EXPECT_EQ(word.State, GetParam().after);
    EXPECT_EQ(word.Flag, GetParam().flagAfter);
}

INSTANTIATE_TEST_SUITE_P(Steps, DayLadder,
                         ::testing::Values(LadderCase{1, 2, 0}, LadderCase{2, 4, 0}, LadderCase{4, 7, 0},
                                           LadderCase{7, 15, 0}, LadderCase{15, 30, 0}, LadderCase{30, 90, 0},
                                           LadderCase{90, 180, 0}, LadderCase{180, 180, 2}, LadderCase{3, 3, 0},
                                           LadderCase{0, 0, 0}, LadderCase{5, 5, 0}));

class SecondsLadder : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(SecondsLadder, StepsOnce) {
    tagMemoryUnfamiliarWordInfo word;
    word.State = GetParam().first;
    EXPECT_EQ(word.NextMemoryInterval(), 0);
    EXPECT_EQ(word.State, GetParam().second);
    EXPECT_EQ(word.Flag, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, SecondsLadder,
                         ::testing::Values(std::pair{10, 30}, std::pair{30, 120}, std::pair{120, 300},
                                           std::pair{300, 600}, std::pair{600, 1800}, std::pair{1800, 0},
                                           std::pair{0, 0}, std::pair{45, 45}));

TEST(Records, UpdateStudyTimeTakesTheClock) {
    platform::ScopedClock clock(std::make_shared<platform::FakeClock>(1700000000));
    tagMemoryUnfamiliarWordInfo word;
    EXPECT_EQ(word.UpdateStudyTime(), 1700000000);
    EXPECT_EQ(word.AddDate, 1700000000);
}

TEST(Records, NewWordIsEmpty) {
    tagWord word;
    EXPECT_TRUE(word.code.empty());
    EXPECT_EQ(word.soundlen, 0);
    EXPECT_TRUE(word.sound.empty());
    // Copying a word must go through Clone; this stops the build if tagWord ever gains a copy
    // constructor.
    static_assert(!std::is_copy_constructible_v<tagWord>);
}

TEST(Records, CloneOwnsItsOwnSound) {
    auto original = std::make_unique<tagWord>();
    original->code = "w1";
    original->chinese = "\xE8\x8B\xB9\xE6\x9E\x9C";
    original->sound = {1, 0, 2};
    original->soundlen = 3;
    auto copy = original->Clone();
    // The original goes before the copy is read, so a clone that merely pointed at its sound would
    // not pass.
    original.reset();
    EXPECT_EQ(copy->code, "w1");
    EXPECT_EQ(copy->soundlen, 3);
    EXPECT_EQ(copy->sound, (std::vector<std::uint8_t>{1, 0, 2}));
}

TEST(Records, UserBookCopiesShareUnits) {
    auto unit = std::make_shared<CUserUnit>();
    unit->code = "u1";
    std::weak_ptr<CUserUnit> watch = unit;
    {
        tagUserBook book;
        book.units["u1"] = unit;
        tagUserBook copy = book;
        // Copying a book copies its map of shared pointers, so a score written through one copy is
        // seen through the other.
        copy.units["u1"]->nScore = 95;
        EXPECT_EQ(book.units["u1"]->nScore, 95);
    }
    EXPECT_FALSE(watch.expired());  // the creator still holds it
    unit.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(Records, NewUnitHasNoDates) {
    CUserUnit unit;
    EXPECT_EQ(unit.test_date, -1);
    EXPECT_EQ(unit.last_study_date, -1);
    EXPECT_TRUE(unit.words.empty());
}

}  // namespace
