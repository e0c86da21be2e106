#include "supervision/run_stop.h"

namespace tarvoke {

bool RunStop::request(int signal) {
  // Taken under the lock, so that an action set at the same moment runs once, not twice.
  std::lock_guard lock(mutex_);
  int none = 0;
  if (!signal_.compare_exchange_strong(none, signal)) return false;
  if (action_) action_();
  return true;
}

void RunStop::set_action(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  action_ = std::move(action);
  if (requested() && action_) action_();
}

void RunStop::clear_action() {
  std::lock_guard lock(mutex_);
  action_ = nullptr;
}

}  // namespace tarvoke
