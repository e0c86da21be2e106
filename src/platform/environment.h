#pragma once
// The process environment and the machine.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/native_string.h"

namespace tarvoke::platform {

// The variable's value as UTF-8 (U+FFFD for what is not well formed), or nothing when it
// is not set. On Windows names are compared without regard to case, as the system does.
std::optional<std::string> environment_value(std::string_view name);

// The number of processors this process may run on (0 when it cannot be told).
std::uint64_t processor_count();

// The monotonic high-resolution clock of every deadline and of the elapsed time.
using MonotonicClock = std::chrono::steady_clock;

}  // namespace tarvoke::platform
