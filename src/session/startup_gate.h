#pragma once
// Lets one worker at a time be between the two process snapshots of a server start, so that
// two workers starting together never take each other's new process for their own: first
// among the program's workers, then among every run on the machine. Only where the automation
// runtime does not name the server it started (Windows) does a start pass through it.

#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/environment.h"
#include "platform/machine_lock.h"

namespace tarvoke {

class StartupGate {
 public:
  // Waits until the gate is free and takes it, or gives up once `time_limit` has passed since
  // the call began; true when the caller now holds the gate.
  bool enter(platform::MonotonicClock::duration time_limit);
  // Frees the gate if `held` (the result of enter) and wakes one waiting worker.
  void leave(bool held);

 private:
  std::mutex mutex_;
  bool starting_ = false;  // some worker holds the gate
  std::condition_variable freed_;
};

// The program's one gate, free from program start to exit.
StartupGate& startup_gate();

bool enter_startup_gate(platform::MonotonicClock::duration time_limit);
void leave_startup_gate(bool held);

// The name of the machine-wide lock that every run takes while its worker starts a server.
inline constexpr const char* machine_startup_lock_name = "tarvoke-publisher-startup";

// One pass through the gate: the program's gate, then the machine's lock, entered on
// construction within `time_limit` in all, left once, at the latest when dropped, so that no
// path out of a start (an exception included) keeps either shut. Where the system cannot make
// the machine's lock at all, the program's gate stands alone.
class StartupGatePass {
 public:
  // `machine_lock` names the machine's lock; tests give names of their own.
  explicit StartupGatePass(platform::MonotonicClock::duration time_limit,
                           const char* machine_lock = machine_startup_lock_name);
  StartupGatePass(const StartupGatePass&) = delete;
  StartupGatePass& operator=(const StartupGatePass&) = delete;
  ~StartupGatePass() { leave(); }

  // Whether the gate was held (it still counts after leave()).
  bool held() const { return held_; }
  void leave() {
    if (left_) return;
    left_ = true;
    machine_lock_.reset();
    leave_startup_gate(program_gate_held_);
  }

 private:
  bool program_gate_held_ = false;
  std::optional<platform::MachineLock> machine_lock_;
  bool held_ = false;
  bool left_ = false;
};

}  // namespace tarvoke
