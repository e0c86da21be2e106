#pragma once
// A lock shared by every process on the machine, whoever runs it: on Windows a named mutex in
// the global namespace, on Linux flock on a file in /tmp. Held by one owner at a time and
// freed when the owner drops it or its process ends.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tarvoke::platform {

class MachineLock {
 public:
  enum class Outcome { taken, timed_out, unavailable };

  // Waits up to `time_limit` to take the lock called `name` (letters, digits and '-').
  // `unavailable` when the system will not make the lock at all (no /tmp, say): the caller
  // decides whether to go on without it.
  static Outcome take(const std::string& name, std::chrono::milliseconds time_limit,
                      std::optional<MachineLock>& taken);

  MachineLock(MachineLock&& other) noexcept : native_(other.native_) { other.native_ = none; }
  MachineLock& operator=(MachineLock&&) = delete;
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;
  // Frees the lock; on Windows this must happen on the thread that took it.
  ~MachineLock();

 private:
  static constexpr std::intptr_t none = -1;
  explicit MachineLock(std::intptr_t native) : native_(native) {}
  std::intptr_t native_;  // the descriptor (Linux) or the mutex handle (Windows)
};

}  // namespace tarvoke::platform
