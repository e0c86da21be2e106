#pragma once
// The hang watchdog: twice a second it looks at every worker's slot and terminates the server
// process of a worker whose step has run to its deadline. It never talks to a server and never
// touches files or jobs; the worker learns of the kill through its failed call.

#include <atomic>

#include "supervision/worker_board.h"

namespace tarvoke {

// The body of the watchdog thread; returns within one pause and one pass after `stop` is set.
void run_watchdog(WorkerBoard& board, const std::atomic<bool>& stop);

// One pass over the board, in worker order; each slot is compared with the clock as read under
// its lock.
void watchdog_pass(WorkerBoard& board);

}  // namespace tarvoke
