#pragma once
// The hang watchdog: twice a second it looks at every worker's slot and terminates the server
// process of a worker whose step has run to its deadline. It never talks to a server and never
// touches files or jobs; the worker learns of the kill through its failed call.

#include "supervision/watchdog_stop.h"
#include "supervision/worker_board.h"

namespace tarvoke {

// The body of the watchdog thread; returns as soon as `stop` is set, within one pass.
void run_watchdog(WorkerBoard& board, const WatchdogStop& stop);

// One pass over the board, in worker order; each slot is compared with the clock as read under
// its lock.
void watchdog_pass(WorkerBoard& board);

}  // namespace tarvoke
