#pragma once
// pubserver's side of the automation conversation on one socket.

#include <chrono>

#include "pubserver/server/publisher_server.h"

namespace pubserver {

// After "Quit", how long the server waits for its client to release what it holds.
inline constexpr std::chrono::milliseconds quit_grace_period{5000};

// Says the server is ready, then answers requests until the client has released everything,
// closes the connection, or (after "Quit") the grace period ends: exit code 0. A malformed or
// oversized frame ends the connection with a message on standard error: exit code 1. For
// `busy_for` after it is ready, every lookup and call is turned away with RPC_E_CALL_REJECTED,
// as a busy Office application turns them away.
int serve(int socket, PublisherServer& server,
          std::chrono::milliseconds busy_for = std::chrono::milliseconds(0));

}  // namespace pubserver
