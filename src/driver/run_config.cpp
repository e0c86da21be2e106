#include "driver/run_config.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include "common/unicode.h"
#include "platform/console.h"
#include "platform/environment.h"

namespace tarvoke {

namespace {

constexpr std::uint64_t max_workers = 16;
constexpr std::uint64_t default_timeout_secs = 120;
constexpr std::uint64_t min_timeout_secs = 5;
constexpr std::uint64_t max_timeout_secs = 86400;
// Twice the most a fresh server was seen to hold for any one document of the corpus and the
// reference set (about 124 MiB), above the 214 MiB a server had grown to after 200 documents:
// no server is restarted over an ordinary run, and one that keeps growing over an archive is
// held to a known size, for about 12 ms of start-up.
constexpr std::uint64_t default_server_memory_mb = 256;

// A setting's number before the limits, and the text it was meant to be read from when that
// failed: the warning waits until the value used instead is known.
struct Setting {
  std::uint64_t number;
  std::optional<std::string> unreadable;
};

Setting read_setting(std::string_view name, std::uint64_t fallback) {
  auto number = env_number(name);
  if (!number) return {fallback, std::move(number).error()};
  return {number->value_or(fallback), std::nullopt};
}

void warn_if_unreadable(std::string_view name, const Setting& setting, std::uint64_t used) {
  if (!setting.unreadable) return;
  platform::print_err("warning: {}=\"{}\" cannot be read as a number; using {}\n", name,
                      utf8_single_line(*setting.unreadable), used);
}

}  // namespace

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
  // from_chars takes no sign for an unsigned type, no space and no base prefix, and reports
  // an overflow instead of wrapping.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

Expected<std::optional<std::uint64_t>, std::string> env_number(std::string_view name) {
  // A value that is not well formed arrives with U+FFFD in it and fails the parse. An empty
  // one is how a variable is cleared for one command, so it counts as not set.
  auto value = platform::environment_value(name);
  if (!value || value->empty()) return std::optional<std::uint64_t>();
  const auto number = parse_unsigned_decimal(*value);
  if (!number) return unexpected(std::move(*value));
  return number;
}

RunConfig load_run_config(std::uint64_t file_count) {
  return load_run_config(file_count, platform::processor_count());
}

RunConfig load_run_config(std::uint64_t file_count, std::uint64_t processors) {
  const std::uint64_t default_workers = processors == 0 ? 1 : std::min<std::uint64_t>(processors, 4);
  const Setting workers = read_setting("TARVOKE_WORKERS", default_workers);
  const Setting timeout = read_setting("TARVOKE_TIMEOUT_SECS", default_timeout_secs);
  RunConfig config;
  config.workers = std::min(std::clamp<std::uint64_t>(workers.number, 1, max_workers), file_count);
  config.timeout_secs = std::clamp(timeout.number, min_timeout_secs, max_timeout_secs);
  const Setting keep_going = read_setting("TARVOKE_KEEP_GOING", 0);
  config.keep_going = keep_going.number != 0;
  warn_if_unreadable("TARVOKE_WORKERS", workers, config.workers);
  warn_if_unreadable("TARVOKE_TIMEOUT_SECS", timeout, config.timeout_secs);
  const Setting server_memory = read_setting("TARVOKE_SERVER_MEMORY_MB", default_server_memory_mb);
  config.server_memory_mb = server_memory.number;
  warn_if_unreadable("TARVOKE_KEEP_GOING", keep_going, config.keep_going ? 1 : 0);
  warn_if_unreadable("TARVOKE_SERVER_MEMORY_MB", server_memory, config.server_memory_mb);
  return config;
}

}  // namespace tarvoke
