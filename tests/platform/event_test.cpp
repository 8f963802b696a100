/*
 * Checks an event that stays set until it is reset, however many threads wait on it, and a lookup
 * that gives one shared event for each name.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::ManualResetEvent;

TEST(ManualResetEvent, StaysSetUntilReset) {
    ManualResetEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitFor(10ms));
    event.Set();
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.WaitFor(0ms));
    event.Wait();
    EXPECT_TRUE(event.WaitFor(0ms)) << "a wait does not consume it";
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitFor(10ms));
    EXPECT_TRUE(ManualResetEvent(true).IsSet());
}

TEST(ManualResetEvent, OneSetReleasesEveryWaiter) {
    ManualResetEvent gate;
    std::atomic<int> released{0};
    {
        // These threads join at the end of the block, so the count read after it is final.
        std::vector<std::jthread> waiters;
        for (int i = 0; i < 4; ++i) {
            waiters.emplace_back([&] {
                if (gate.WaitFor(5s)) ++released;
            });
        }
        // Gives the waiters time to block, so an early release would be noticed.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(released, 0);
        gate.Set();
    }
    EXPECT_EQ(released, 4);
}

TEST(NamedEvent, TheSameNameIsTheSameEvent) {
    ManualResetEvent& book = platform::NamedEvent("downloadbook");
    EXPECT_EQ(&platform::NamedEvent("downloadbook"), &book);
    EXPECT_NE(&platform::NamedEvent("downloaduserbook"), &book);
    EXPECT_FALSE(book.IsSet()) << "created unset";

    std::jthread helper([] { platform::NamedEvent("downloadbook").Set(); });
    EXPECT_TRUE(book.WaitFor(5s));
    EXPECT_FALSE(platform::NamedEvent("downloaduserbook").IsSet());
    // The named event outlives this test, so it is left unset as it was found.
    book.Reset();
}

}  // namespace
