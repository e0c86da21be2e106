#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tarvoke::platform {

namespace {

// Opens the file with `flags` and locks it, waiting for the lock; made again while the file
// that was locked turns out to have been deleted before the lock was ours.
Expected<int, SystemError> open_locked(const NativeString& path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return unexpected(last_system_error());
    // Waited for: between the open and this lock, another run may take the file for a dead
    // run's and hold it for the moment it takes to delete it.
    int locked = 0;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat status {};
    if (locked != 0 || ::fstat(fd, &status) != 0) {
      const SystemError error = last_system_error();
      if ((flags & O_EXCL) != 0) ::unlink(path.c_str());
      ::close(fd);
      return unexpected(error);
    }
    if (!S_ISREG(status.st_mode)) {
      ::close(fd);
      return unexpected(system_error(EEXIST));  // something else holds the name
    }
    if (status.st_nlink > 0) return fd;
    ::close(fd);
  }
}

}  // namespace

Expected<LockFile, SystemError> LockFile::create(const NativeString& path) {
  auto fd = open_locked(path, O_CREAT | O_EXCL);
  if (!fd) return unexpected(std::move(fd).error());
  LockFile file;
  file.native_ = *fd;
  file.path_ = path;
  return file;
}

Expected<LockFile, SystemError> LockFile::reopen(const NativeString& path) {
  auto fd = open_locked(path, O_CREAT);
  if (!fd) return unexpected(std::move(fd).error());
  LockFile file;
  file.native_ = *fd;
  file.path_ = path;
  return file;
}

LockFile::Probe LockFile::take(const NativeString& path, std::optional<LockFile>& taken) {
  taken.reset();
  // Read and write: NFS takes a lock of the whole file only on a file open for writing.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Probe::missing : Probe::failed;
  LockFile file;
  file.native_ = fd;
  file.path_ = path;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? Probe::held : Probe::failed;
  taken.emplace(std::move(file));
  return Probe::taken;
}

LockFile::LockFile(LockFile&& other) noexcept
    : path_(std::move(other.path_)), native_(std::exchange(other.native_, -1)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    native_ = std::exchange(other.native_, -1);
  }
  return *this;
}

LockFile::~LockFile() { close(); }

void LockFile::close() {
  if (native_ >= 0) ::close(static_cast<int>(native_));
  native_ = -1;
}

std::string LockFile::contents(std::size_t at_most) const {
  std::string bytes;
  char buffer[4096];
  for (off_t offset = 0; bytes.size() < at_most;) {
    const std::size_t wanted = std::min(sizeof buffer, at_most - bytes.size());
    const ssize_t got = ::pread(static_cast<int>(native_), buffer, wanted, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  return bytes;
}

bool LockFile::replace_contents(std::string_view record) {
  const int fd = static_cast<int>(native_);
  for (off_t offset = 0; offset < static_cast<off_t>(record.size());) {
    const ssize_t written = ::pwrite(fd, record.data() + offset, record.size() - static_cast<std::size_t>(offset), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    offset += written;
  }
  return ::ftruncate(fd, static_cast<off_t>(record.size())) == 0;
}

void LockFile::remove() {
  // Deleted while still locked: a run that opened it meanwhile takes the lock only once this
  // run is done with everything beside it.
  if (native_ >= 0) ::unlink(path_.c_str());
  close();
}

}  // namespace tarvoke::platform
