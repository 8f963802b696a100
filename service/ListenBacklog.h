#pragma once
// The server library listens with a backlog of five: a burst of clients
// (a few hundred slow ones, say) fills it, and every client after them,
// a sign-in too, sees its connection attempt dropped and retried a second
// or more later. The backlog is widened on the socket the library made.

namespace service {

// Calls listen() again with the given backlog on this process's listening
// TCP socket of that local port; false when none is found.
bool WidenListenBacklog(int port, int backlog);

}  // namespace service
