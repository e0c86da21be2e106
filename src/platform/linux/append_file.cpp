#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "common/format.h"
#include "platform/system_error.h"

namespace tarvoke::platform {

namespace {

constexpr std::string_view not_regular = "it is not a regular file";

// Another writer may hold the exclusive lock for the moment it empties the file.
constexpr int shared_lock_tries = 50;
constexpr auto shared_lock_pause = std::chrono::milliseconds(10);

// A lock of the whole file for the writer's life; false where another writer's lock is in the
// way for longer than a new writer takes to begin the file.
bool take_shared_lock(int fd) {
  for (int attempt = 0; attempt < shared_lock_tries; ++attempt) {
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    std::this_thread::sleep_for(shared_lock_pause);
  }
  return false;
}

}  // namespace

Expected<AppendFile, std::string> AppendFile::open(const NativeString& path) {
  // Asked before opening as well as after: opening a device may already act on it.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return unexpected(std::string(not_regular));
  // No O_TRUNC: the file is emptied only once it is known to be a regular file that no other
  // writer has open. O_NONBLOCK: a FIFO put here since is never waited on.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ENXIO || errno == EISDIR) return unexpected(std::string(not_regular));  // a FIFO with no reader
    return unexpected(format("it cannot be created: {}", last_system_error().text));
  }
  AppendFile file;
  file.native_ = fd;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return unexpected(std::string(not_regular));

  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    if (::ftruncate(fd, 0) != 0) return unexpected(format("it cannot be emptied: {}", last_system_error().text));
    (void)::flock(fd, LOCK_SH | LOCK_NB);  // a later writer then joins
    file.start_ = Start::anew;
  } else if (errno == EWOULDBLOCK || errno == EINTR) {
    (void)take_shared_lock(fd);  // without it, this writer's records are still added whole
    file.start_ = Start::joined;
  } else {
    // A file system without locks: the file is begun anew, as it always was.
    if (::ftruncate(fd, 0) != 0) return unexpected(format("it cannot be emptied: {}", last_system_error().text));
    file.start_ = Start::anew;
  }
  return file;
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : native_(std::exchange(other.native_, -1)), start_(other.start_) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    close();
    native_ = std::exchange(other.native_, -1);
    start_ = other.start_;
  }
  return *this;
}

AppendFile::~AppendFile() { close(); }

void AppendFile::close() {
  if (native_ >= 0) ::close(static_cast<int>(native_));  // frees the lock
  native_ = -1;
}

bool AppendFile::append(std::string_view record) {
  // O_APPEND puts the whole write at the end in one step; a short write (a full disk) leaves
  // the rest to a second one, which is then the only way the record can be split.
  while (!record.empty()) {
    const ssize_t written = ::write(static_cast<int>(native_), record.data(), record.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    record.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace tarvoke::platform
