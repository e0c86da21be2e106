#include "supervision/worker_board.h"

namespace tarvoke {

void WorkerSlot::start_step(const char* label) {
  std::lock_guard lock(mutex_);
  fields_.deadline = Clock::now() + timeout_;
  fields_.step = label;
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
  for (std::uint64_t i = 0; i < workers; ++i) board.push_back(std::make_unique<WorkerSlot>(timeout));
  return board;
}

}  // namespace tarvoke
