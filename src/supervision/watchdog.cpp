#include "supervision/watchdog.h"

#include <chrono>
#include <string_view>

#include "platform/console.h"

namespace tarvoke {

namespace {

constexpr auto pass_interval = std::chrono::milliseconds(500);

void check_slot(WorkerSlot& slot, std::uint64_t worker_number) {
  const auto timeout_secs = static_cast<std::uint64_t>(slot.timeout().count());
  // The kill and its message happen under the slot's lock, so the worker cannot record a new
  // process in between; the console's lock is taken inside it, never the other way round.
  slot.with_fields([&](WorkerSlot::Fields& fields) {
    if (!fields.deadline || WorkerSlot::Clock::now() < *fields.deadline || fields.killed) return;
    fields.deadline.reset();  // act on a begun step at most once
    if (!fields.process) {
      // A start whose server is not known yet ends by itself at this same deadline, through
      // the limit the session gave the runtime; there is nothing to kill and nothing to say.
      if (std::string_view(fields.step) == "startup") return;
      platform::print_err("worker {}: {} timed out after {}s, but its Publisher process is unknown; cannot recover\n",
                          worker_number, fields.step, timeout_secs);
      return;
    }
    fields.killed = true;
    if (fields.process->terminate()) {
      platform::print_err("worker {}: {} timed out after {}s; killed its Publisher\n", worker_number, fields.step,
                          timeout_secs);
    } else {
      fields.killed = false;
      platform::print_err("worker {}: {} timed out after {}s; failed to kill its Publisher\n", worker_number,
                          fields.step, timeout_secs);
    }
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
