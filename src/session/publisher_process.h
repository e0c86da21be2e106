#pragma once
// Finds which server process serves a worker's new Publisher instance: the one server process
// that is new between a snapshot taken just before the instance is created and one just after.

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/process.h"

namespace tarvoke {

using ProcessIdSet = std::unordered_set<platform::ProcessId>;

// The processes whose image name is `server_image` and whose parent, present in the same
// list, has the image name `launcher_image`. Names are compared after lower-casing A to Z
// only; both given names are expected in lower case. A later entry for the same identifier
// replaces an earlier one.
ProcessIdSet publisher_pids(const std::vector<platform::ProcessEntry>& processes, std::string_view server_image,
                            std::string_view launcher_image);

// The Publisher processes running now. Never fails: a snapshot that cannot be taken gives an
// empty or partial set.
ProcessIdSet snapshot_publisher_pids();

// Opens the one process that is in `after` but not in `before` for termination. With the
// gate not held, no new process, several, or a process that cannot be opened, nothing.
std::optional<platform::ProcessHandle> open_new_publisher_process(bool gate_held, const ProcessIdSet& before,
                                                                  const ProcessIdSet& after);

// Opens for termination the process that owns the instance's main window, when it is one of
// the Publisher processes in `running` (so no other program's process is ever taken).
std::optional<platform::ProcessHandle> open_window_owner(std::optional<platform::ProcessId> window_owner,
                                                         const ProcessIdSet& running);

// The warning of a worker whose Publisher process neither way could find.
void warn_process_unknown();

}  // namespace tarvoke
