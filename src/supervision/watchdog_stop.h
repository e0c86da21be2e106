#pragma once
// The flag that ends the watchdog, set once by the driver after every worker has ended. The
// watchdog's pause between passes wakes when it is set, so the end of a run is not held back
// by up to half a second of sleep.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarvoke {

class WatchdogStop {
 public:
  void set() {
    {
      std::lock_guard lock(mutex_);
      stop_.store(true);
    }
    changed_.notify_all();
  }

  bool is_set() const { return stop_.load(); }

  // Pauses for `pause`, or less when the flag is set meanwhile; true when it is set.
  bool wait_for(std::chrono::milliseconds pause) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, pause, [this] { return stop_.load(); });
  }

 private:
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
};

}  // namespace tarvoke
