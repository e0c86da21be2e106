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

}  // namespace tarvoke
