#pragma once
// The server's cap on its own address space, so that a hostile document makes one export fail
// instead of exhausting the machine.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/expected.h"

namespace pubserver {

inline constexpr std::uint64_t default_memory_limit_mb = 2048;

// PUBSERVER_MEMORY_LIMIT_MB: a whole number of MiB, 0 for no limit; unset means the default.
tarvoke::Expected<std::uint64_t, std::string> memory_limit_from(std::optional<std::string_view> setting);

// Sets RLIMIT_AS, its soft and its hard limit, to `megabytes` (0: leaves it alone), or leaves
// either lower where it is already. Builds with AddressSanitizer or
// ThreadSanitizer never cap: their shadow memory reserves terabytes of address space.
tarvoke::Expected<tarvoke::Ok, std::string> apply_memory_limit(std::uint64_t megabytes);

}  // namespace pubserver
