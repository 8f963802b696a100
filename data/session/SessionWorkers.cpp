#include "data/session/SessionWorkers.h"

#include <utility>

void SessionWorkers::Start(std::string name, std::function<void()> fn) {
    std::lock_guard lock(m_workersMutex);
    ForgetEndedWorkersLocked();
    platform::Worker& worker = m_workers.emplace_back(std::move(name));
    m_runningWorkers.Starting();
    try {
        worker.Start(
            [this, fn = std::move(fn)] {
                RunningWorkers::Run run(m_runningWorkers);
                fn();
            },
            // The pupil waits for the sign-in and the downloads: on a busy
            // machine at the lowest priority they took many times as long.
            platform::ThreadPriority::Normal);
    } catch (...) {
        m_runningWorkers.Ended();
        m_workers.pop_back();
        throw;
    }
}

// Joins only workers that have ended: the caller never waits here.
void SessionWorkers::ForgetEndedWorkersLocked() {
    m_workers.remove_if([](platform::Worker& worker) {
        if (!worker.Finished().IsSet()) return false;
        worker.Join();
        return true;
    });
}

void SessionWorkers::WaitForAll() {
    m_runningWorkers.WaitKeepingTheUiLoop();
    // A worker may start a helper until it ends, so take turns until none is left.
    for (;;) {
        std::list<platform::Worker> workers;
        {
            std::lock_guard lock(m_workersMutex);
            workers.splice(workers.end(), m_workers);
        }
        if (workers.empty()) return;
        workers.clear();  // joins each
    }
}
