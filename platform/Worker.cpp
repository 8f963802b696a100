/*
 * Runs a function on its own thread and makes sure its end is noticed. Start launches Body, which
 * calls the function, passes an escaped exception to the installed reporter and sets the events as
 * it leaves. The reporter is shared by the whole process and guarded by a mutex.
 */
#include "platform/Worker.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace platform {
namespace {

constexpr int kLowestNice = 19;

std::mutex g_reporterMutex;

void ReportToStderr(const std::string& worker, const std::string& what) {
    std::fprintf(stderr, "[%s] uncaught exception: %s\n", worker.c_str(), what.c_str());
}

WorkerErrorReporter& InstalledReporter() {
    static WorkerErrorReporter reporter = ReportToStderr;
    return reporter;
}

void Report(const std::string& worker, const std::string& what) {
    // The reporter is copied under the lock and called outside it, so it may take its time or even
    // install another reporter without a deadlock.
    WorkerErrorReporter reporter;
    {
        std::lock_guard lock(g_reporterMutex);
        reporter = InstalledReporter();
    }
    try {
        reporter(worker, what);
    } catch (...) {
        // A failing reporter must not take the thread down with it.
    }
}

// On Linux a thread id names one thread for setpriority, so only the
// worker becomes lowest priority, not the whole process.
void LowerThisThreadPriority() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowestNice);
}

// Sets the events when the worker's body ends, whichever way it ends.
class SignalOnExit {
public:
    SignalOnExit(ManualResetEvent& finished, ManualResetEvent* also) : finished_(finished), also_(also) {}
    ~SignalOnExit() {
        // The worker's own event comes first, so whoever wakes on the other one finds IsRunning()
        // already false.
        finished_.Set();
        if (also_) also_->Set();
    }
    SignalOnExit(const SignalOnExit&) = delete;
    SignalOnExit& operator=(const SignalOnExit&) = delete;

private:
    ManualResetEvent& finished_;
    ManualResetEvent* also_;
};

}  // namespace

WorkerErrorReporter SetWorkerErrorReporter(WorkerErrorReporter reporter) {
    if (!reporter) reporter = ReportToStderr;
    std::lock_guard lock(g_reporterMutex);
    return std::exchange(InstalledReporter(), std::move(reporter));
}

Worker::~Worker() {
    Join();
}

void Worker::Start(std::function<void()> fn, ThreadPriority priority, ManualResetEvent* alsoSignal) {
    if (IsRunning()) throw std::logic_error("worker \"" + name_ + "\" is still running");
    // The last run has set its event, but its thread may not be joined yet, and assigning to a
    // joinable std::thread ends the program.
    Join();
    finished_.Reset();
    try {
        thread_ = std::thread([this, fn = std::move(fn), priority, alsoSignal] { Body(fn, priority, alsoSignal); });
    } catch (...) {
        // No thread exists to set the events, so without this the worker would count as running
        // for good and waiters would hang.
        finished_.Set();
        if (alsoSignal) alsoSignal->Set();
        throw;
    }
}

void Worker::Join() {
    if (thread_.joinable()) thread_.join();
}

bool Worker::IsRunning() const {
    return !finished_.IsSet();
}

void Worker::Body(const std::function<void()>& fn, ThreadPriority priority, ManualResetEvent* alsoSignal) {
    // Declared outside the try block, so the events are set only after an exception has been
    // reported.
    SignalOnExit signal(finished_, alsoSignal);
    try {
        if (priority == ThreadPriority::Lowest) LowerThisThreadPriority();
        fn();
    } catch (const std::exception& e) {
        Report(name_, e.what());
    } catch (...) {
        Report(name_, "unknown exception");
    }
}

}  // namespace platform
