#pragma once
// One copy of the program per data folder: a copy holds an exclusive lock on
// ".lexmora.lock" in the data folder for as long as it runs. The lock
// belongs to the open file, so the system drops it when the program ends in
// any way, a kill included; a stale file never blocks a start. Programs the
// copy starts (the updater, a restart) do not inherit it. While it holds the
// lock, the copy may answer a later copy's request to activate it
// (data/app/InstanceActivation.h), until the lock is released. Not copyable.

#include <chrono>
#include <memory>
#include <string>

#include "data/app/InstanceActivation.h"

class InstanceLock {
public:
    enum class Result {
        Acquired,
        HeldByOther,  // another copy runs on this data folder
        Failed,       // the lock file cannot be made (reported)
    };

    static constexpr const char* kFileName = ".lexmora.lock";

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of the data folder (made when missing). A copy that is
    // just ending (the restart after a switch of users) is waited for up to wait.
    Result Acquire(const std::string& dataDir, std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // Answers later copies' requests to activate this one while the lock is
    // held; false when it cannot (not held, or the socket cannot be made).
    bool AnswerActivation(ActivationListener::OnActivate onActivate);
    // Stops answering, then lets go of the lock.
    void Release();
    bool IsHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string dataDir_;
    std::unique_ptr<ActivationListener> activation_;
};
