#include "platform/Worker.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::ThreadPriority;
using platform::Worker;

int ThisThreadNice() {
    // On Linux each thread has its own nice value, and getpriority accepts a thread id here, so
    // this reads the calling thread and not the whole process.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// Collects what workers report for the length of a test.
class ReportCollector {
public:
    // The reporter is installed while previous_ is being initialised. Because previous_ is
    // declared last, mutex_ and reports_ already exist when the callback can first run.
    ReportCollector()
        : previous_(platform::SetWorkerErrorReporter([this](const std::string& worker, const std::string& what) {
              std::lock_guard lock(mutex_);
              reports_.push_back(worker + ": " + what);
          })) {}
    // The installed callback captures this, so it must be taken out before the collector's members
    // go away.
    ~ReportCollector() { platform::SetWorkerErrorReporter(previous_); }
    std::vector<std::string> Reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> reports_;
    platform::WorkerErrorReporter previous_;
};

TEST(Worker, TheDestructorJoins) {
    std::atomic<bool> ran{false};
    {
        Worker worker("sleeper");
        worker.Start([&] {
            std::this_thread::sleep_for(30ms);
            ran = true;
        });
    }
    // The job sets the flag only after 30 ms, so a destructor that returned without joining would
    // leave it false here.
    EXPECT_TRUE(ran);
}

TEST(Worker, LowestPriorityLowersTheWorkerThreadOnly) {
    struct Case {
        ThreadPriority priority;
        bool lowered;
    };
    const int callerNice = ThisThreadNice();
    for (Case c : {Case{ThreadPriority::Lowest, true}, Case{ThreadPriority::Normal, false}}) {
        // -100 lies outside the nice range of -20 to 19, so a job that never ran can't pass for
        // either expected value.
        std::atomic<int> workerNice{-100};
        Worker worker;
        worker.Start([&] { workerNice = ThisThreadNice(); }, c.priority);
        worker.Join();
        EXPECT_EQ(workerNice, c.lowered ? 19 : callerNice);
    }
    EXPECT_EQ(ThisThreadNice(), callerNice);
}

TEST(Worker, AnEscapingExceptionIsReportedAndTheWorkerStillSignals) {
    ReportCollector collector;
    platform::ManualResetEvent helperDone;
    Worker worker("downloadbook");
    // The extra event must be set even though the job throws; otherwise a thread waiting for this
    // helper would stay blocked.
    worker.Start([] { throw std::runtime_error("disk full"); }, ThreadPriority::Lowest, &helperDone);
    EXPECT_TRUE(helperDone.WaitFor(5s));
    EXPECT_TRUE(worker.Finished().WaitFor(5s));
    worker.Join();

    // An int carries no message, so the report falls back to "unknown exception".
    worker.Start([] { throw 7; });
    worker.Join();
    EXPECT_EQ(collector.Reports(),
              (std::vector<std::string>{"downloadbook: disk full", "downloadbook: unknown exception"}));
}

TEST(Worker, AFailingReporterDoesNotStopTheSignal) {
    auto previous = platform::SetWorkerErrorReporter(
        [](const std::string&, const std::string&) { throw std::runtime_error("reporter down"); });
    Worker worker;
    worker.Start([] { throw std::runtime_error("x"); });
    EXPECT_TRUE(worker.Finished().WaitFor(5s));
    worker.Join();
    platform::SetWorkerErrorReporter(previous);
}

TEST(Worker, StartsAgainOnlyAfterTheRunEnded) {
    platform::ManualResetEvent release;
    Worker worker;
    EXPECT_FALSE(worker.IsRunning());
    // The job blocks until release is set, which keeps the worker running during the next two
    // checks. The limit stops a failed test from hanging.
    worker.Start([&] { release.WaitFor(5s); });
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_THROW(worker.Start([] {}), std::logic_error);
    release.Set();
    ASSERT_TRUE(worker.Finished().WaitFor(5s));

    std::atomic<int> runs{0};
    // No Join came before this Start: once Finished is signalled, the worker can be started again
    // directly.
    worker.Start([&] { ++runs; });
    worker.Join();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(worker.IsRunning());
}

}  // namespace
