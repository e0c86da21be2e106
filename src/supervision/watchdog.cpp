#include "supervision/watchdog.h"

#include <chrono>

#include "platform/console.h"

namespace tarvoke {

namespace {

constexpr auto pass_interval = std::chrono::milliseconds(500);

void check_slot(WorkerSlot& slot, std::uint64_t worker_number) {
  // The kill and its message happen under the slot's lock, so the worker cannot record a new
  // process in between; the console's lock is taken inside it, never the other way round.
  slot.with_fields([&](WorkerSlot::Fields& fields) {
    if (!fields.deadline || WorkerSlot::Clock::now() < *fields.deadline || fields.killed) return;
    slot.kill_for_timeout(fields, worker_number);
  });
}

}  // namespace

void watchdog_pass(WorkerBoard& board) {
  for (std::size_t i = 0; i < board.size(); ++i) check_slot(*board[i], i + 1);
}

void run_watchdog(WorkerBoard& board, const WatchdogStop& stop) {
  while (!stop.is_set()) {
    if (stop.wait_for(pass_interval)) return;  // every worker has ended: nothing left to watch
    watchdog_pass(board);
  }
}

}  // namespace tarvoke
