#include "platform/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

#include "platform/thread.h"

namespace tarvoke::platform {

namespace {

sigset_t stop_set() {
  sigset_t set;
  ::sigemptyset(&set);
  ::sigaddset(&set, SIGTERM);
  ::sigaddset(&set, SIGINT);
  ::sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

bool watch_stop_signals(std::function<void(int)> on_signal) {
  const sigset_t set = stop_set();
  if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  // The thread waits for the rest of the process's life: it is never joined, and its Thread
  // detaches it here.
  auto watcher = Thread::start([set, on_signal = std::move(on_signal)] {
    for (;;) {
      int signal = 0;
      if (::sigwait(&set, &signal) == 0) on_signal(signal);
    }
  });
  if (!watcher) {
    (void)::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return false;
  }
  return true;
}

const char* stop_signal_name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace tarvoke::platform
