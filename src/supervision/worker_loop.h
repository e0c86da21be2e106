#pragma once
// The whole life of one worker thread: set up COM, start its Publisher, convert jobs from the
// shared queue one at a time, and restart Publisher to retry a file whose attempt lost the
// session, up to three restarts for that file, after which the worker gives the file up and
// retires.

#include <cstdint>

#include "driver/pool.h"

namespace tarvoke {

inline constexpr std::uint64_t restart_limit = 3;

void run_worker(std::uint64_t worker_number, WorkerSlot& slot, JobReceiver& jobs, Counter& converted, Counter& failed);

}  // namespace tarvoke
