#pragma once
// The folders a run's servers may read documents from and write PDFs to, worked out before the
// workers start: a server confines its file access to them (and to what rendering reads), and
// a restarted one gets the same.

#include <optional>
#include <vector>

#include "platform/automation_runtime.h"
#include "platform/disk.h"
#include "supervision/job_queue.h"

namespace tarvoke {

// Each folder once, leaving out every one beneath another of the list (which grants it
// already); in the order first seen.
std::vector<platform::NativeString> outermost_folders(const std::vector<platform::NativeString>& folders);

// Reads: the real folder of each source, its links followed (a walk may have followed a link
// out of an operand folder, and a link to a file elsewhere is read there). Writes: the real
// folder of each target that exists, and the output folder, in which the mirror tree's folders
// are made as files need them. A file or folder that cannot be resolved adds nothing: the
// server could not reach it either.
platform::ServerFolders server_folders(const std::vector<Job>& jobs,
                                       const std::optional<platform::NativeString>& output_folder, platform::Disk& disk);

}  // namespace tarvoke
