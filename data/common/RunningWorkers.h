#pragma once
// How many of a group's workers still run, so that the window thread can
// wait for them while its UI loop goes on handling what they ask of it (a
// sent message, a message box). A join alone would hang the window thread
// with a worker that waits for it. Any thread.

#include <atomic>

class RunningWorkers {
public:
    // Held by a worker's function from its start to its end.
    class Run {
    public:
        explicit Run(RunningWorkers& workers) : workers_(workers) {}
        ~Run() { workers_.Ended(); }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        RunningWorkers& workers_;
    };

    // Counted before the worker starts, so that a wait never misses it.
    void Starting() { ++running_; }
    // For a worker that could not start after all, and by Run.
    void Ended();

    bool None() const { return running_ == 0; }
    // On the UI thread of an active loop: runs that loop until no worker of
    // the group runs. Elsewhere returns at once, as nothing there waits on
    // this thread.
    void WaitKeepingTheUiLoop() const;

private:
    std::atomic<int> running_{0};
};
