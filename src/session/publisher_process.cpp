#include "session/publisher_process.h"

#include <string>
#include <unordered_map>

#include "common/ascii.h"
#include "platform/console.h"

namespace tarvoke {

namespace {

struct Recorded {
  std::string name;  // lower case
  platform::ProcessId parent = 0;
};

}  // namespace

ProcessIdSet publisher_pids(const std::vector<platform::ProcessEntry>& processes, std::string_view server_image,
                            std::string_view launcher_image) {
  // Every process is kept, not only the servers, so that each server's parent can be looked up.
  std::unordered_map<platform::ProcessId, Recorded> table;
  table.reserve(processes.size());
  for (const auto& entry : processes) {
    table.insert_or_assign(entry.pid, Recorded{ascii_lowered(entry.image_name), entry.parent});
  }
  ProcessIdSet servers;
  for (const auto& [pid, recorded] : table) {
    if (recorded.name != server_image) continue;
    const auto parent = table.find(recorded.parent);
    if (parent != table.end() && parent->second.name == launcher_image) servers.insert(pid);
  }
  return servers;
}

ProcessIdSet snapshot_publisher_pids() {
  return publisher_pids(platform::snapshot_processes(), platform::server_image_name(),
                        platform::launcher_image_name());
}

std::optional<platform::ProcessHandle> open_new_publisher_process(bool gate_held, const ProcessIdSet& before,
                                                                  const ProcessIdSet& after) {
  std::optional<platform::ProcessId> only_new;
  std::size_t new_count = 0;
  for (const auto pid : after) {
    if (before.contains(pid)) continue;
    ++new_count;
    only_new = pid;
  }
  // Without the gate another worker's new process may be the one seen, so even a single new
  // process is not taken.
  if (gate_held && new_count == 1) return platform::ProcessHandle::open(*only_new);
  return std::nullopt;
}

std::optional<platform::ProcessHandle> open_window_owner(std::optional<platform::ProcessId> window_owner,
                                                         const ProcessIdSet& running) {
  if (!window_owner || !running.contains(*window_owner)) return std::nullopt;
  return platform::ProcessHandle::open(*window_owner);
}

void warn_process_unknown() {
  platform::print_err("warning: could not identify this worker's Publisher process; hang recovery disabled for it\n");
}

}  // namespace tarvoke
