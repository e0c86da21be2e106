#include "pubserver/server/memory_limit.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "common/format.h"
#include "common/sanitizers.h"

namespace pubserver {

namespace {
// Far beyond any machine, and small enough that the byte count cannot overflow.
constexpr std::uint64_t max_limit_mb = std::uint64_t{1} << 30;
}  // namespace

tarvoke::Expected<std::uint64_t, std::string> memory_limit_from(
    std::optional<std::string_view> setting) {
  // Only an unset variable takes the default; one set to an empty text is refused below.
  if (!setting) return default_memory_limit_mb;
  std::uint64_t value = 0;
  const char* first = setting->data();
  const char* last = first + setting->size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (setting->empty() || error != std::errc() || end != last || value > max_limit_mb) {
    return tarvoke::unexpected(tarvoke::format(
        "PUBSERVER_MEMORY_LIMIT_MB '{}' is not a whole number of MiB from 0 to {}",
        *setting, max_limit_mb));
  }
  return value;
}

tarvoke::Expected<tarvoke::Ok, std::string> apply_memory_limit(std::uint64_t megabytes) {
#if defined(TARVOKE_ADDRESS_SANITIZER) || defined(TARVOKE_THREAD_SANITIZER)
  (void)megabytes;
  return tarvoke::Ok{};
#else
  if (megabytes == 0) return tarvoke::Ok{};
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0) {
    return tarvoke::unexpected(tarvoke::format("getrlimit failed: {}", std::strerror(errno)));
  }
  const rlim_t wanted = static_cast<rlim_t>(megabytes) * 1024 * 1024;
  // The hard limit too: a soft one alone, the process itself (code a hostile document took
  // over) could raise again up to the hard one. Never raise a limit someone above us set lower.
  // (RLIM_INFINITY is the largest rlim_t.)
  limit.rlim_max = std::min(limit.rlim_max, wanted);
  limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
  if (::setrlimit(RLIMIT_AS, &limit) != 0) {
    return tarvoke::unexpected(tarvoke::format("setrlimit failed: {}", std::strerror(errno)));
  }
  return tarvoke::Ok{};
#endif
}

}  // namespace pubserver
