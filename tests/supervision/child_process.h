#pragma once
// A child process that only waits to be killed, standing in for a server in tests.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "platform/process.h"

namespace tarvoke::testing_support {

class ChildProcess {
 public:
  ChildProcess() {
    pid_ = fork();
    if (pid_ == 0) {
      for (;;) pause();
    }
  }
  ~ChildProcess() {
    if (!reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  std::optional<platform::ProcessHandle> open() const { return platform::ProcessHandle::open(static_cast<platform::ProcessId>(pid_)); }

  // Waits for the end; the signal that ended it, or 0.
  int wait_for_signal() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  void kill_and_reap() {
    kill(pid_, SIGKILL);
    wait_for_signal();
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace tarvoke::testing_support
