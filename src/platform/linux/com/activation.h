#pragma once
// Starting a server process and connecting to its root object.

#include <chrono>
#include <string>

#include "platform/automation_runtime.h"

namespace tarvoke::com {

// How long a new server may take to say it is ready (DCOM's server start time-out plays the
// same part on Windows).
inline constexpr std::chrono::milliseconds default_activation_timeout{30'000};

// Starts `server` as a child on one end of a socket pair and waits up to `timeout` for its
// ready message. On success `*object` is a proxy for the server's root object, with one
// reference. A server that does not start, exits or says anything else first, or is not
// ready in time is killed and reaped, and the answer is CO_E_SERVER_EXEC_FAILURE.
//
// The child dies with the thread that calls this (PR_SET_PDEATHSIG follows the forking
// thread, not the process), so create and release a server's proxies on one long-lived thread.
HRESULT start_server(const std::string& server, std::chrono::milliseconds timeout,
                     IDispatch** object);

}  // namespace tarvoke::com
