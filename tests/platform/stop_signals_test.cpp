// Stop signals reach the program's waiting thread whichever thread the
// system hands them to, also one that a library started before main with
// nothing blocked.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <thread>

#include "platform/StopSignals.h"

namespace {

TEST(StopSignalPipeTest, ASignalToAnUnblockedThreadIsPassedOnInsteadOfEndingTheProgram) {
    platform::StopSignalPipe pipe;
    for (const int signal : {SIGTERM, SIGINT}) {
        // Like the web engine's early thread: nothing blocked.
        std::thread early([signal] {
            sigset_t none;
            sigemptyset(&none);
            pthread_sigmask(SIG_SETMASK, &none, nullptr);
            pthread_kill(pthread_self(), signal);
        });
        early.join();
        EXPECT_EQ(pipe.Wait(), signal);
    }
}

TEST(StopSignalPipeTest, WakeLetsTheWaiterGoWithoutASignal) {
    platform::StopSignalPipe pipe;
    int received = -1;
    std::thread waiter([&] { received = pipe.Wait(); });
    pipe.Wake();
    waiter.join();
    EXPECT_EQ(received, 0);
}

}  // namespace
