#pragma once
// The only state a worker shares with the hang watchdog: per worker, the running step's label
// and deadline, its server process, whether the watchdog killed that process, the file the
// worker holds, and whether the worker was left behind.
// Every field is read and written under the slot's own lock; no call to the server is ever
// made while holding it.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/process.h"
#include "session/step_watch.h"
#include "supervision/file_watch.h"

namespace tarvoke {

// One worker's slot: the step watch of its session and conversions and the file watch of its
// loop, read by the watchdog.
class WorkerSlot final : public StepWatch, public FileWatch {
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
  std::optional<std::uint64_t> server_resident_bytes() const override;
  void hold(const Job& file, std::uint64_t attempt, Clock::time_point first_attempt) override;
  void release() override;
  bool left_behind() const override;

  // Ends the server of this worker, silently, because the run is stopping: the call under way
  // fails as if the server had died, and the session is not asked to quit.
  void end_server_for_stop();

  // The fields as the watchdog sees them, under the slot's lock.
  struct Fields {
    std::optional<Clock::time_point> deadline;
    const char* step = "";
    std::optional<platform::ProcessHandle> process;
    bool killed = false;
    std::optional<Job> in_hand;
    std::uint64_t attempt = 0;            // of the file in hand
    Clock::time_point first_attempt{};    // of the file in hand
    bool left_behind = false;
    bool failed_in_hand = false;  // the file in hand was failed when the worker was left behind
  };

  // Ends the step's recorded server as a hang, with the line that says so, unless it was killed
  // already. With no process to end, the worker is left behind instead: the file it holds FAILs
  // in its place. The caller holds the slot's lock (the console's is taken inside it).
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

// The reason a file fails when its worker is left behind.
inline constexpr std::string_view left_behind_reason = "timed out; its Publisher process is unknown";

// One slot per worker; worker number N uses the slot at position N-1. Shared by the workers
// and the watchdog, it outlives both (the pool owns it).
using WorkerBoard = std::vector<std::unique_ptr<WorkerSlot>>;

WorkerBoard make_worker_board(std::uint64_t workers, std::chrono::seconds timeout);

}  // namespace tarvoke
