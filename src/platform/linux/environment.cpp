#include "platform/environment.h"

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/unicode.h"

namespace tarvoke::platform {

std::optional<std::string> environment_value(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return utf8_valid(value);
}

std::uint64_t processor_count() {
  // The processors this process may run on, which a cgroup or taskset may make fewer
  // than the machine has.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::uint64_t>(CPU_COUNT(&set));
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::uint64_t>(online) : 0;
}

}  // namespace tarvoke::platform
