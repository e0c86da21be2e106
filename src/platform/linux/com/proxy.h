#pragma once
// The client's stand-in for one object of a server: an IDispatch whose calls travel over the
// server's connection and block for the answer.

#include <cstdint>
#include <memory>

#include "platform/automation_runtime.h"
#include "platform/linux/com/connection.h"

namespace tarvoke::com {

// A new proxy holding one reference (to itself, and to the server's object), or null when
// memory runs out.
IDispatch* make_proxy(std::shared_ptr<Connection> connection, std::uint32_t object);

// A new pidfd for the server process behind `object` when it is a proxy; invalid otherwise.
platform::UniqueFd server_pidfd_of(IDispatch* object);

}  // namespace tarvoke::com
