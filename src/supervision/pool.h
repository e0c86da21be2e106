#pragma once
// The worker pool as the main thread sees it: start the workers and the watchdog, feed every
// file into the queue, wait until each worker has ended or been left behind, then stop the
// watchdog. A worker left behind (stuck in a call that nothing can end) is not waited for: its
// thread is detached, and the state it shares with the pool lives on with it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/expected.h"
#include "supervision/job_queue.h"
#include "supervision/run_config.h"
#include "platform/system_error.h"
#include "platform/thread.h"
#include "supervision/watchdog_stop.h"
#include "supervision/worker_board.h"

namespace tarvoke {

using Counter = std::atomic<std::uint64_t>;

// Runs on each worker thread with its number (from 1), its slot, the queue's shared take side,
// the two counters and the run's settings. For each job it takes it adds 1 to one counter, then
// prints its line.
using WorkerRoutine = std::function<void(std::uint64_t worker_number, WorkerSlot& slot, JobReceiver& jobs,
                                         Counter& converted, Counter& failed, const RunConfig& config)>;

// Runs on the watchdog thread; returns soon after `stop` is set.
using WatchdogRoutine = std::function<void(WorkerBoard& board, const WatchdogStop& stop)>;

// Starts a thread; the real one is platform::Thread::start.
using ThreadStarter = std::function<Expected<platform::Thread, platform::SystemError>(std::function<void()>)>;

struct PoolCounts {
  std::uint64_t converted = 0;
  std::uint64_t failed = 0;  // files of workers left behind included
  // Workers whose threads are still blocked; the process must then end without waiting for
  // them, and without running what static destruction would run under their feet.
  std::uint64_t left_behind = 0;
};

// `files` holds at least one job. Prints only "worker {}: panicked" lines. When a thread
// cannot be created the process ends at once with code 101 (threads already started are not
// waited for).
// Whether a pool run of this process has left a worker behind; the program's end reads it.
bool workers_left_behind();

PoolCounts run_pool(const std::vector<Job>& files, const RunConfig& config, const WorkerRoutine& worker,
                    const WatchdogRoutine& watchdog, const ThreadStarter& start_thread = platform::Thread::start);

}  // namespace tarvoke
