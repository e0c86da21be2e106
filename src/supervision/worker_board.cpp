#include "supervision/worker_board.h"

#include <string_view>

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
}

void WorkerSlot::kill_unresponsive_server() {
  std::lock_guard lock(mutex_);
  // The watchdog may have acted on this step already (deadline cleared); then it said so.
  if (!fields_.deadline) return;
  kill_for_timeout(fields_, worker_number_);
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
