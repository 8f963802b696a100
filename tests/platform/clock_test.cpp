/*
 * Checks that a fake clock stands in for the current one only within its scope, and that its
 * seconds and milliseconds advance together.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, FakeClockReplacesTheSystemClockWhileInstalled) {
    const platform::Clock* system = &platform::CurrentClock();
    {
        auto fake = std::make_shared<platform::FakeClock>(1000);
        platform::ScopedClock scoped(fake);
        EXPECT_EQ(platform::CurrentClock().Now(), 1000);
        fake->AdvanceSeconds(5);
        EXPECT_EQ(platform::CurrentClock().Now(), 1005);
        EXPECT_EQ(platform::CurrentClock().MonotonicMs(), 5000);
    }
    EXPECT_EQ(&platform::CurrentClock(), system);
}

TEST(Clock, MillisecondStepsAddUpToSeconds) {
    platform::FakeClock clock(0);
    for (int i = 0; i < 3; ++i) clock.AdvanceMs(400);
    EXPECT_EQ(clock.Now(), 1);
    EXPECT_EQ(clock.MonotonicMs(), 1200);
    // The 200 ms left over from 1200 were kept: 1200 + 800 gives exactly two seconds.
    clock.AdvanceMs(800);
    EXPECT_EQ(clock.Now(), 2);
}

}  // namespace
