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

}  // namespace tarvoke::com
