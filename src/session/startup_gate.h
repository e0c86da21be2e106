#pragma once
// Lets one worker at a time be between the two process snapshots of a server start, so that
// two workers starting together never take each other's new process for their own.

#include <condition_variable>
#include <mutex>

#include "platform/environment.h"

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

// One pass through the program's gate: entered on construction, left once, at the latest
// when dropped, so that no path out of a start (an exception included) keeps the gate shut.
class StartupGatePass {
 public:
  explicit StartupGatePass(platform::MonotonicClock::duration time_limit)
      : held_(enter_startup_gate(time_limit)) {}
  StartupGatePass(const StartupGatePass&) = delete;
  StartupGatePass& operator=(const StartupGatePass&) = delete;
  ~StartupGatePass() { leave(); }

  // Whether the gate was held (it still counts after leave()).
  bool held() const { return held_; }
  void leave() {
    if (left_) return;
    left_ = true;
    leave_startup_gate(held_);
  }

 private:
  const bool held_;
  bool left_ = false;
};

}  // namespace tarvoke
