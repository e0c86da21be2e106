#include "session/startup_gate.h"

#include <chrono>

namespace tarvoke {

bool StartupGate::enter(platform::MonotonicClock::duration time_limit) {
  using Clock = platform::MonotonicClock;
  std::unique_lock lock(mutex_);
  const auto deadline = Clock::now() + time_limit;
  for (;;) {
    if (!starting_) {
      starting_ = true;
      return true;
    }
    const auto now = Clock::now();
    if (now >= deadline) return false;
    // Spurious wake-ups, and wake-ups where another worker was faster, come back here.
    freed_.wait_for(lock, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
  }
}

void StartupGate::leave(bool held) {
  if (!held) return;
  {
    std::lock_guard lock(mutex_);
    starting_ = false;
  }
  freed_.notify_one();
}

StartupGate& startup_gate() {
  // Never destroyed: a worker left running by a fatal stop may still be waiting on it while
  // the process's static objects are torn down.
  static StartupGate* const gate = new StartupGate;
  return *gate;
}

bool enter_startup_gate(platform::MonotonicClock::duration time_limit) { return startup_gate().enter(time_limit); }

void leave_startup_gate(bool held) { startup_gate().leave(held); }

}  // namespace tarvoke
