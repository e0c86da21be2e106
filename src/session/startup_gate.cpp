#include "session/startup_gate.h"

#include <algorithm>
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

StartupGatePass::StartupGatePass(platform::MonotonicClock::duration time_limit, const char* machine_lock) {
  using Clock = platform::MonotonicClock;
  const auto deadline = Clock::now() + time_limit;
  program_gate_held_ = enter_startup_gate(time_limit);
  held_ = program_gate_held_;
  // Only the program's holder asks for the machine's lock, so this run waits on it once.
  if (!program_gate_held_) return;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::max(deadline - Clock::now(), Clock::duration(0)));
  const auto outcome = platform::MachineLock::take(machine_lock, left, machine_lock_);
  held_ = outcome != platform::MachineLock::Outcome::timed_out;
}

}  // namespace tarvoke
