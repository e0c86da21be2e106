#pragma once
// How many workers convert in parallel and how long one server call may take: all the pool
// needs to know of a run's settings. The driver reads them (driver/run_config.h).

#include <cstdint>

#include "supervision/job_recorder.h"
#include "supervision/run_stop.h"

namespace tarvoke {

struct RunConfig {
  std::uint64_t workers = 1;        // 1 to 16, never more than the number of files
  std::uint64_t timeout_secs = 120;  // 5 to 86400
  // A worker that reached the restart limit on a file starts a fresh server for the next file
  // instead of retiring.
  bool keep_going = false;
  // A server holding more than this many MiB once it has finished a file is ended and a fresh
  // one started before the worker's next file; 0: no bound.
  std::uint64_t server_memory_mb = 0;
  // Told of every file a worker finishes; none when the run keeps no record beyond its lines.
  JobRecorder* recorder = nullptr;
  // Asked to stop by a signal; none when nothing can ask.
  RunStop* stop = nullptr;
};

}  // namespace tarvoke
