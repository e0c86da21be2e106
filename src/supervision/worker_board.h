#pragma once
// The only state a worker shares with the hang watchdog: per worker, the running step's label
// and deadline, its server process, and whether the watchdog killed that process.
// Every field is read and written under the slot's own lock; no call to the server is ever
// made while holding it.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/environment.h"
#include "platform/process.h"
#include "session/step_watch.h"

namespace tarvoke {

// One worker's slot: the step watch of its session and conversions, read by the watchdog.
class WorkerSlot final : public StepWatch {
 public:
  using Clock = platform::MonotonicClock;

  // `worker_number` only names the worker in the slot's own messages.
  explicit WorkerSlot(std::chrono::seconds timeout, std::uint64_t worker_number = 1)
      : timeout_(timeout), worker_number_(worker_number) {}
  WorkerSlot(const WorkerSlot&) = delete;
  WorkerSlot& operator=(const WorkerSlot&) = delete;

  bool was_killed() const override;
  void set_process(std::optional<platform::ProcessHandle> process) override;
  void close_process() override;
  std::chrono::seconds timeout() const override { return timeout_; }
  void kill_unresponsive_server() override;

  // The fields as the watchdog sees them, under the slot's lock.
  struct Fields {
    std::optional<Clock::time_point> deadline;
    const char* step = "";
    std::optional<platform::ProcessHandle> process;
    bool killed = false;
  };

  // Ends the step's recorded server as a hang, with the line that says so, unless it was killed
  // already; the caller holds the slot's lock (the console's is taken inside it).
  void kill_for_timeout(Fields& fields, std::uint64_t worker_number) const;

  // Runs `inspect` on the fields while holding the slot's lock (the watchdog's access).
  template <class F>
  auto with_fields(F&& inspect) {
    std::lock_guard lock(mutex_);
    return inspect(fields_);
  }

 private:
  // deadline = now + timeout; step = label.
  Clock::time_point start_step(const char* label) override;
  void end_step() override;

  const std::chrono::seconds timeout_;
  const std::uint64_t worker_number_;
  mutable std::mutex mutex_;
  Fields fields_;
};

// One slot per worker; worker number N uses the slot at position N-1. Shared by the workers
// and the watchdog, it outlives both (the pool owns it).
using WorkerBoard = std::vector<std::unique_ptr<WorkerSlot>>;

WorkerBoard make_worker_board(std::uint64_t workers, std::chrono::seconds timeout);

}  // namespace tarvoke
