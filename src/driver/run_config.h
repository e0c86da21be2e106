#pragma once
// How many workers convert in parallel and how long one server call may take. Read once per
// run, from the processor count, two environment variables and the number of files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "supervision/run_config.h"

namespace tarvoke {

// The whole value as an unsigned decimal number: an optional single '+', then one or more
// ASCII digits and nothing else; nothing when it does not parse or exceeds 2^64 - 1.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text);

// The variable's number; nothing when it is unset or empty; its text (as UTF-8) when that is
// no number, so that the caller can say what it did instead.
Expected<std::optional<std::uint64_t>, std::string> env_number(std::string_view name);

// `file_count` is at least 1. A variable that is set but cannot be read gives one warning on
// standard error naming it, its value and the value used in its place.
RunConfig load_run_config(std::uint64_t file_count);

// The same with the processor count given, for machines unlike this one.
RunConfig load_run_config(std::uint64_t file_count, std::uint64_t processors);

}  // namespace tarvoke
