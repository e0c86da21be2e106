#pragma once
// Antivirus scanners, the search indexer and sync clients open a file for a moment right after
// it is written or replaced; a rename or delete that meets such a handle fails although nothing
// is wrong (on Windows with a sharing violation or access denied). Such a failure is tried
// again, waiting longer each time, for about two seconds before it stands. The schedule is
// written once here, with the sleep handed in so that tests need not wait.

#include <chrono>
#include <functional>

#include "common/expected.h"
#include "platform/system_error.h"

namespace tarvoke::platform {

struct HeldFileSchedule {
  std::chrono::milliseconds first_wait{10};
  std::chrono::milliseconds longest_wait{250};
  std::chrono::milliseconds give_up_after{2000};  // waited in all, at most
};

// Runs `operation` until it succeeds, fails for a reason `is_held` does not name, or the
// schedule's time is spent; gives its last result.
inline Expected<Ok, SystemError> retry_while_held(const std::function<Expected<Ok, SystemError>()>& operation,
                                                  const std::function<bool(const SystemError&)>& is_held,
                                                  const std::function<void(std::chrono::milliseconds)>& sleep,
                                                  HeldFileSchedule schedule = {}) {
  std::chrono::milliseconds waited{0};
  std::chrono::milliseconds wait = schedule.first_wait;
  for (;;) {
    auto result = operation();
    if (result || !is_held(result.error()) || waited >= schedule.give_up_after) return result;
    const auto this_wait = std::min(wait, schedule.give_up_after - waited);
    sleep(this_wait);
    waited += this_wait;
    wait = std::min(wait * 2, schedule.longest_wait);
  }
}

}  // namespace tarvoke::platform
