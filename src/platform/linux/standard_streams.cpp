#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarvoke::platform {

void open_missing_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // Every lower descriptor is open by now, so the lowest free one, which open takes, is
    // `fd`. Not close-on-exec: a child is owed standard streams as much as this process.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) return;  // no null device: there is nothing better to put there
    if (opened != fd) ::close(opened);
  }
}

}  // namespace tarvoke::platform
