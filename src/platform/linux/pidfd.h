#pragma once
// Process descriptors: a handle on one process that, unlike its id, can never come to name
// another process once this one has ended and been reaped. Inline, because the process layer
// and the automation runtime below it both use them.

#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/linux/unique_fd.h"

namespace tarvoke::platform {

// A pidfd for `pid` (close-on-exec, as every pidfd is); invalid when the process is gone or
// the kernel has no pidfds. glibc wraps neither call before 2.36.
inline UniqueFd open_pidfd(pid_t pid) {
  const long fd = ::syscall(SYS_pidfd_open, pid, 0U);
  return fd < 0 ? UniqueFd() : UniqueFd(static_cast<int>(fd));
}

// Sends SIGKILL through the pidfd; false when it is invalid or the signal could not be sent.
inline bool kill_through_pidfd(const UniqueFd& pidfd) {
  return pidfd && ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGKILL, nullptr, 0U) == 0;
}

}  // namespace tarvoke::platform
