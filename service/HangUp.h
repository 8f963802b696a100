#pragma once
// Ends a connection of this process without a word: the way the local
// service plays a server that drops a client.

namespace service {

// Shuts down the server end of the TCP connection between the local port and
// the client's port, if this process holds it. The socket stays open for its
// owner, which then fails to write and closes it.
void HangUp(int localPort, int remotePort);

}  // namespace service
