#pragma once
// The copy of the program that holds a data folder's instance lock answers
// later copies on a Unix socket beside the lock file, ".lexmora.sock": a
// later copy asks it to activate instead of running beside it. The one
// request is the line "activate"; the answer "ok" says the request reached
// a window. Anything else, or nothing within a moment, is dropped unanswered.
//
// The socket is its owner's only: made 0600, and a peer of another user is
// turned away by its credentials. Only the lock's holder makes it, so a
// socket file found there is one left by a killed copy and is replaced.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/Worker.h"

class ActivationListener {
public:
    static constexpr const char* kFileName = ".lexmora.sock";

    // Runs on the listener's thread for each request; true when a window
    // took it. It must not wait for the UI thread.
    using OnActivate = std::function<bool()>;

    // Listens at the data folder's socket until destroyed; IsListening() is
    // false when the socket cannot be made (reported).
    ActivationListener(const std::string& dataDir, OnActivate onActivate);
    // Stops answering and removes the socket file.
    ~ActivationListener();
    ActivationListener(const ActivationListener&) = delete;
    ActivationListener& operator=(const ActivationListener&) = delete;

    bool IsListening() const { return listenFd_ >= 0; }

private:
    void Listen();
    void Answer(int client);

    std::string path_;
    OnActivate onActivate_;
    int listenFd_ = -1;
    int stopFds_[2] = {-1, -1};  // a byte on the pipe ends the listener
    platform::Worker worker_{"activation listener"};
};

// Asks the copy listening at the data folder's socket to activate: true when
// it answered "ok" within the limit (a copy just starting is tried again
// until then).
bool AskRunningCopyToActivate(const std::string& dataDir, std::chrono::milliseconds limit);
