#pragma once
// Connections waiting for the head of their next request, all watched by one
// thread: a client that sends its head a byte at a time holds a descriptor
// and at most the head's limit of memory, never a thread that serves
// requests. A whole head goes on to the server; a head past the limits is
// answered 431 and one not whole by its deadline 408, and the connection is
// closed; so is a connection that brings no request within the idle time.
// A connection is closed the way web servers do: its end is shut for
// writing, and what the client still sends is read and dropped for a
// moment, so the close does not reset the connection before the client has
// read the last reply. Add, Close and Stop from any thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/common/FileDescriptor.h"
#include "service/ConnectionLimits.h"

namespace service {

// A client's connection between its requests.
struct ClientConnection {
    std::unique_ptr<FileDescriptor> socket;
    std::string received;  // what has arrived of its next request
    unsigned served = 0;   // requests answered on it so far
};

class HeadGate {
public:
    // Takes each connection whose head has arrived whole; runs on the gate's thread.
    using Ready = std::function<void(ClientConnection)>;

    HeadGate(const ConnectionLimits& limits, Ready ready);
    ~HeadGate();                         // Stop
    HeadGate(const HeadGate&) = delete;  // owns a thread
    HeadGate& operator=(const HeadGate&) = delete;

    // Waits for the connection's next request; after Stop, closes it.
    void Add(ClientConnection connection);
    // Closes the connection once the client has read what it was sent
    // (within the idle time).
    void Close(ClientConnection connection);
    // Closes every waiting connection and joins the thread.
    void Stop();

private:
    struct Waiting;

    void Arrive(ClientConnection connection, bool closing);
    void Run();
    // Moves what Add brought into waiting; false once stopping.
    bool TakeArrivals(std::vector<Waiting>& waiting);
    void WaitForBytes(std::vector<Waiting>& waiting);
    // Hands on, refuses or drops the connections that are settled; keeps the others.
    void Settle(std::vector<Waiting>& waiting);

    const ConnectionLimits limits_;
    const Ready ready_;
    FileDescriptor wake_;                                      // an eventfd: Add and Stop wake the thread's poll
    std::mutex mutex_;                                         // guards the fields below
    std::vector<std::pair<ClientConnection, bool>> arrivals_;  // and whether it is closing
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace service
