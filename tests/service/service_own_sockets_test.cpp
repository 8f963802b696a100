// The service reaches sockets the server library keeps to itself by
// searching this process's descriptors: the listening socket whose backlog
// it widens, and the connection it hangs up.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "service/HangUp.h"
#include "service/ListenBacklog.h"
#include "service/OwnSockets.h"
#include "tests/common/UnusedPort.h"

namespace {

// A loopback socket, closed with the test.
struct Socket {
    Socket() : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
    // Two owners of one descriptor would close its number twice, and the second close could hit a
    // descriptor opened in between.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd;
};

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Listens on a free loopback port with the given backlog; the port.
int Listen(Socket& socket, int backlog) {
    // Port 0 lets bind choose a free port, so the number is known only after binding and is read
    // back from the socket. Each failure gives -1, which the callers' check for a port above 0
    // catches.
    sockaddr_in address = Loopback(0);
    if (::bind(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    if (::listen(socket.fd, backlog) != 0) return -1;
    return service::LocalPortOf(socket.fd);
}

// The kernel's backlog of the listening TCP socket on the port, as the
// socket diagnostics report it (what `ss -l` shows as its send queue); -1
// when there is none.
long ListenBacklogOf(int port) {
    Socket diag;
    diag.fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag.fd < 0) return -1;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // A dump returns the matching sockets as a series of messages, possibly over several receives,
    // so the search for the port happens in the loop below.
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    // The field is a bit mask over TCP state numbers: state 10 becomes 1 << 10 = 1024. With only
    // that bit set, a connection sharing the listener's local port cannot be taken for the
    // listener.
    ask.request.idiag_states = 1u << 10;  // TCP_LISTEN
    if (::send(diag.fd, &ask, sizeof ask, 0) != static_cast<ssize_t>(sizeof ask)) return -1;
    // The bytes are read in place through nlmsghdr pointers, so the buffer needs that type's
    // alignment.
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        ssize_t length = ::recv(diag.fd, buffer, sizeof buffer, 0);
        if (length <= 0) return -1;
        // NLMSG_NEXT also lowers length by the message it steps over. NLMSG_OK fails once no whole
        // message is left, and the outer loop then receives the next batch.
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, length);
             message = NLMSG_NEXT(message, length)) {
            // The end of the dump means that no listening socket had the port.
            if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) return -1;
            const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
            // The port arrives in network byte order. For a listening socket idiag_wqueue holds
            // the backlog limit, not a count of unsent bytes.
            if (ntohs(socket->id.idiag_sport) == port) return socket->idiag_wqueue;
        }
    }
}

TEST(OwnSockets, TheListeningSocketOfAPortGetsTheWiderBacklog) {
    Socket listener;
    const int port = Listen(listener, 5);
    ASSERT_GT(port, 0);
    // The 5 read here shows that the later 300 comes from the widening. The kernel caps a backlog
    // at net.core.somaxconn, so 300 can be read back only where that limit is at least 300.
    ASSERT_EQ(ListenBacklogOf(port), 5);

    EXPECT_TRUE(service::WidenListenBacklog(port, 300));
    EXPECT_EQ(ListenBacklogOf(port), 300);
    EXPECT_FALSE(service::WidenListenBacklog(lexmora_test::UnusedLoopbackPort(), 300)) << "no socket listens there";
}

TEST(OwnSockets, AHangUpEndsOnlyTheConnectionOfThosePorts) {
    Socket listener;
    const int port = Listen(listener, 5);
    ASSERT_GT(port, 0);
    Socket kept, dropped;
    // Both connects complete before any accept, because the kernel queues finished connections in
    // the backlog.
    for (Socket* client : {&kept, &dropped}) {
        sockaddr_in address = Loopback(port);
        ASSERT_EQ(::connect(client->fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    Socket keptServerEnd, droppedServerEnd;
    // Connections are accepted in the order they were completed, so the first belongs to kept and
    // the second to dropped.
    keptServerEnd.fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    droppedServerEnd.fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(droppedServerEnd.fd, 0);

    // Both connections share the server's port; only the client's own port tells them apart.
    service::HangUp(port, service::LocalPortOf(dropped.fd));

    char byte = 0;
    // A result of 0 is an orderly end, where a reset would give -1. The test closes no server end
    // before this read, so the end comes from the hang-up.
    EXPECT_EQ(::recv(dropped.fd, &byte, 1, 0), 0) << "the client sees the connection end";
    // With MSG_NOSIGNAL a broken connection fails this check instead of killing the test program
    // with SIGPIPE.
    ASSERT_EQ(::send(keptServerEnd.fd, "x", 1, MSG_NOSIGNAL), 1) << "the other connection still carries data";
    EXPECT_EQ(::recv(kept.fd, &byte, 1, 0), 1);
    EXPECT_EQ(byte, 'x');
}

TEST(OwnSockets, TheSearchFindsNothingWhereNoDescriptorMatches) {
    EXPECT_EQ(service::FindOwnDescriptor([](int) { return false; }), -1);
    EXPECT_EQ(service::LocalPortOf(-1), -1) << "no descriptor";
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    // A pipe end is an open descriptor without a port, a different case from the invalid -1 above.
    EXPECT_EQ(service::LocalPortOf(pipe[0]), -1) << "no socket";
    ::close(pipe[0]);
    ::close(pipe[1]);
}

}  // namespace
