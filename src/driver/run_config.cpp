#include "driver/run_config.h"

#include <algorithm>
#include <limits>

#include "platform/environment.h"

namespace tarvoke {

namespace {
constexpr std::uint64_t max_workers = 16;
constexpr std::uint64_t default_timeout_secs = 120;
constexpr std::uint64_t min_timeout_secs = 5;
constexpr std::uint64_t max_timeout_secs = 86400;
}  // namespace

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::uint64_t env_number(std::string_view name, std::uint64_t fallback) {
  // A value that is not well formed arrives with U+FFFD in it and fails the parse.
  const auto value = platform::environment_value(name);
  if (!value) return fallback;
  return parse_unsigned_decimal(*value).value_or(fallback);
}

RunConfig load_run_config(std::uint64_t file_count) {
  return load_run_config(file_count, platform::processor_count());
}

RunConfig load_run_config(std::uint64_t file_count, std::uint64_t processors) {
  const std::uint64_t default_workers = processors == 0 ? 1 : std::min<std::uint64_t>(processors, 4);
  const std::uint64_t wanted = std::clamp<std::uint64_t>(env_number("TARVOKE_WORKERS", default_workers), 1, max_workers);
  RunConfig config;
  config.workers = std::min(wanted, file_count);
  config.timeout_secs = std::clamp(env_number("TARVOKE_TIMEOUT_SECS", default_timeout_secs), min_timeout_secs, max_timeout_secs);
  return config;
}

}  // namespace tarvoke
