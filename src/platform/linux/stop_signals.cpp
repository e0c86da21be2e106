#include "platform/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <mutex>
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

// Held from a signal's taking to the end of its handing on, and by every StopSignalHold. Never
// destroyed: the watcher thread outlives the process's static objects.
std::mutex& dispatch_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// The watch's descriptor: readable while a stop signal is pending; a read takes one. Set, under
// the dispatch lock, before the watcher starts, and never closed.
int watch_fd = -1;

// One pending stop signal taken (its number), or 0.
int take_pending(int fd) {
  signalfd_siginfo info{};
  for (;;) {
    const ssize_t got = ::read(fd, &info, sizeof info);
    if (got == static_cast<ssize_t>(sizeof info)) return static_cast<int>(info.ssi_signo);
    if (got < 0 && errno == EINTR) continue;
    return 0;
  }
}

}  // namespace

bool watch_stop_signals(std::function<void(int)> on_signal) {
  const sigset_t set = stop_set();
  if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  // Waited on without taking, so that a signal is taken only under the dispatch lock: a
  // StopSignalHold then finds it either handed on or still pending.
  // Open for the rest of the process's life once the watch is set up, as the thread that reads it.
  const int descriptor = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (descriptor < 0) {
    (void)::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return false;
  }
  {
    std::lock_guard lock(dispatch_mutex());
    watch_fd = descriptor;
  }
  // The thread waits for the rest of the process's life: it is never joined, and its Thread
  // detaches it here.
  auto watcher = Thread::start([descriptor, on_signal = std::move(on_signal)] {
    for (;;) {
      pollfd ready{descriptor, POLLIN, 0};
      if (::poll(&ready, 1, -1) < 0) continue;  // EINTR
      std::lock_guard lock(dispatch_mutex());
      // Nothing when a StopSignalHold took it meanwhile.
      if (const int signal = take_pending(descriptor)) on_signal(signal);
    }
  });
  if (!watcher) {
    std::lock_guard lock(dispatch_mutex());
    watch_fd = -1;
    ::close(descriptor);
    (void)::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return false;
  }
  return true;
}

StopSignalHold::StopSignalHold() { dispatch_mutex().lock(); }

StopSignalHold::~StopSignalHold() { dispatch_mutex().unlock(); }

int StopSignalHold::take_arrived() { return watch_fd < 0 ? 0 : take_pending(watch_fd); }

const char* stop_signal_name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace tarvoke::platform
