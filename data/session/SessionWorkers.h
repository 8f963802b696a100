#pragma once
// The session's workers: the threads of its background work (a login run,
// each download), joined when the session goes away. Any thread may start
// one; the list's lock is a leaf lock.

#include <functional>
#include <list>
#include <mutex>
#include <string>

#include "data/common/RunningWorkers.h"
#include "platform/Worker.h"

class SessionWorkers {
public:
    SessionWorkers() = default;
    ~SessionWorkers() { WaitForAll(); }
    SessionWorkers(const SessionWorkers&) = delete;  // owns threads
    SessionWorkers& operator=(const SessionWorkers&) = delete;

    // Runs fn on a new worker at normal priority (the pupil waits for this
    // work). Ended workers are joined as new ones start. Raises what
    // platform::Worker::Start raises.
    void Start(std::string name, std::function<void()> fn);
    // Joins every worker, those started meanwhile too; on the window thread
    // it keeps the UI loop running, so a worker waiting for a sent message
    // can end.
    void WaitForAll();

private:
    void ForgetEndedWorkersLocked();

    // Before the list: a worker that ends as the list goes still counts itself off.
    RunningWorkers m_runningWorkers;
    std::mutex m_workersMutex;  // guards m_workers
    std::list<platform::Worker> m_workers;
};
