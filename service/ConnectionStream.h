#pragma once
// One client connection as the server library reads and writes it, with
// what has arrived but not been read yet kept for the next request, so
// pipelined requests are all answered. Reads end at the read time-out and at
// the request's deadline; writes at the write time-out. One thread at a time.

#include <httplib.h>

#include <chrono>
#include <string>

#include "service/ConnectionLimits.h"

namespace service {

class ConnectionStream final : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    // received: what the connection has sent already, from the start of a request.
    ConnectionStream(int fd, std::string received, const ConnectionLimits& limits);

    // A new request starts at the front of what is buffered: its deadline runs from now.
    void StartRequest();
    // What has arrived beyond what the library read: the start of the next request.
    std::string TakeBuffered();

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

private:
    // Waits for the events within the time-out.
    bool Wait(short events, std::chrono::milliseconds timeout) const;

    const int fd_;
    const ConnectionLimits limits_;
    std::string buffered_;
    std::size_t offset_ = 0;  // read up to here
    Clock::time_point deadline_;
};

}  // namespace service
