#include "supervision/worker_board.h"

#include <string_view>

#include "platform/automation_runtime.h"
#include "platform/console.h"

namespace tarvoke {

WorkerSlot::Clock::time_point WorkerSlot::start_step(const char* label) {
  std::lock_guard lock(mutex_);
  const auto deadline = Clock::now() + timeout_;
  fields_.deadline = deadline;
  fields_.step = label;
  return deadline;
}

void WorkerSlot::kill_for_timeout(Fields& fields, std::uint64_t worker_number) const {
  const auto timeout_secs = static_cast<std::uint64_t>(timeout_.count());
  if (fields.killed) return;
  fields.deadline.reset();  // act on a begun step at most once
  if (!fields.process) {
    // Where the runtime keeps the start's time limit, a start whose server is not known yet
    // ends by itself at this same deadline; there is nothing to kill and nothing to say.
    if (platform::runtime_limits_server_start && std::string_view(fields.step) == "startup") return;
    // A worker already left behind may still end its session late; there is nothing more to say.
    if (fields.left_behind) return;
    // Nothing can end the call, so nothing waits for it: the worker stays blocked in it, and
    // whatever the call gives back later is dropped by the loop.
    fields.left_behind = true;
    platform::print_err("worker {}: {} timed out after {}s; its Publisher process is unknown; going on without this worker\n",
                        worker_number, fields.step, timeout_secs);
    if (fields.in_hand) {
      fields.failed_in_hand = true;
      platform::print_out("FAIL {} ({})\n", platform::display_path(fields.in_hand->source), left_behind_reason);
    }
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
}

void WorkerSlot::kill_unresponsive_server() {
  std::lock_guard lock(mutex_);
  // The watchdog may have acted on this step already (deadline cleared); then it said so. A
  // server whose process is unknown cannot be ended; the worker, which is not stuck, goes on.
  if (!fields_.deadline || !fields_.process) return;
  kill_for_timeout(fields_, worker_number_);
}

void WorkerSlot::end_server_for_stop() {
  std::lock_guard lock(mutex_);
  if (!fields_.process || fields_.killed) return;
  fields_.killed = fields_.process->terminate();
}

void WorkerSlot::hold(const Job& file, std::uint64_t attempt, Clock::time_point first_attempt) {
  std::lock_guard lock(mutex_);
  fields_.in_hand = file;
  fields_.attempt = attempt;
  fields_.first_attempt = first_attempt;
}

void WorkerSlot::release() {
  std::lock_guard lock(mutex_);
  fields_.in_hand.reset();
}

bool WorkerSlot::left_behind() const {
  std::lock_guard lock(mutex_);
  return fields_.left_behind;
}

void WorkerSlot::end_step() {
  std::lock_guard lock(mutex_);
  fields_.deadline.reset();
}

bool WorkerSlot::was_killed() const {
  std::lock_guard lock(mutex_);
  return fields_.killed;
}

void WorkerSlot::set_process(std::optional<platform::ProcessHandle> process) {
  // The old handle, if the caller skipped close_process, is closed outside the lock.
  std::optional<platform::ProcessHandle> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::move(fields_.process);
    fields_.process = std::move(process);
    fields_.killed = false;
  }
}

std::optional<std::uint64_t> WorkerSlot::server_resident_bytes() const {
  // A read of /proc under the slot's lock, never a call to the server.
  std::lock_guard lock(mutex_);
  if (!fields_.process) return std::nullopt;
  return fields_.process->resident_bytes();
}

void WorkerSlot::close_process() {
  std::optional<platform::ProcessHandle> closing;
  {
    std::lock_guard lock(mutex_);
    closing = std::move(fields_.process);
    fields_.process.reset();
  }
  if (closing) closing->close();
}

WorkerBoard make_worker_board(std::uint64_t workers, std::chrono::seconds timeout) {
  WorkerBoard board;
  board.reserve(workers);
  for (std::uint64_t i = 0; i < workers; ++i) board.push_back(std::make_unique<WorkerSlot>(timeout, i + 1));
  return board;
}

}  // namespace tarvoke
