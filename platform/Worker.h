#pragma once
// A worker thread that runs one function when asked. It is always joined
// (by Join or the destructor), never detached. An exception that escapes the
// function is caught and handed to the worker error reporter, and the
// worker's Finished event is set on every way out. Start, Join and the
// destructor belong to the thread that owns the Worker; Finished() and
// IsRunning() may be asked from any thread.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "platform/Event.h"

namespace platform {

enum class ThreadPriority {
    Normal,  // as the starting thread
    Lowest,  // nice 19 for this thread only
};

// Receives the worker's name and the text of the exception that escaped it.
using WorkerErrorReporter = std::function<void(const std::string& worker, const std::string& what)>;

// Installs a reporter and returns the previous one; null restores the default
// (a line on stderr). The program installs one that reports to its own log.
WorkerErrorReporter SetWorkerErrorReporter(WorkerErrorReporter reporter);

class Worker {
public:
    explicit Worker(std::string name = "worker") : name_(std::move(name)) {}
    ~Worker();
    // The thread refers to this object, so it is neither copyable nor movable.
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs fn on a new thread. alsoSignal, when given, is set on every way out
    // too, after Finished. Throws std::logic_error while the previous run goes on.
    void Start(std::function<void()> fn, ThreadPriority priority = ThreadPriority::Lowest,
               ManualResetEvent* alsoSignal = nullptr);
    // Waits for the thread to end; nothing when none was started.
    void Join();

    bool IsRunning() const;
    const ManualResetEvent& Finished() const { return finished_; }
    const std::string& Name() const { return name_; }

private:
    void Body(const std::function<void()>& fn, ThreadPriority priority, ManualResetEvent* alsoSignal);

    std::string name_;
    std::thread thread_;
    ManualResetEvent finished_{true};
};

}  // namespace platform
