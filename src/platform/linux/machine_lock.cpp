#include "platform/machine_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/environment.h"

namespace tarvoke::platform {

namespace {

constexpr auto poll_interval = std::chrono::milliseconds(20);

// The lock file, opened for reading (enough for flock). Every user's runs share it, so one
// that another user made is opened as it is: /tmp's protection refuses O_CREAT on it.
int open_lock_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd >= 0) {
    ::fchmod(fd, 0644);  // the umask does not decide who may lock it
    return fd;
  }
  // Another run made it in between.
  if (errno == EEXIST) return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  return fd;
}

}  // namespace

MachineLock::Outcome MachineLock::take(const std::string& name, std::chrono::milliseconds time_limit,
                                       std::optional<MachineLock>& taken) {
  taken.reset();
  const int fd = open_lock_file("/tmp/" + name + ".lock");
  if (fd < 0) return Outcome::unavailable;
  MachineLock lock(fd);  // closes the descriptor on every way out but success
  const auto deadline = MonotonicClock::now() + time_limit;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      taken.emplace(std::move(lock));
      return Outcome::taken;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return Outcome::unavailable;
    const auto now = MonotonicClock::now();
    if (now >= deadline) return Outcome::timed_out;
    std::this_thread::sleep_for(std::min<MonotonicClock::duration>(poll_interval, deadline - now));
  }
}

MachineLock::~MachineLock() {
  // Closing the only descriptor of the open file frees its flock.
  if (native_ != none) ::close(static_cast<int>(native_));
}

}  // namespace tarvoke::platform
