#include "source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>
#include <system_error>

#include <librevenge-stream/librevenge-stream.h>

#include "common/format.h"

namespace pubserver {

namespace {

std::string reason(int error) { return std::generic_category().message(error); }

}  // namespace

SourceFile::SourceFile(int fd, bool empty) : fd_(fd), empty_(empty) {
  // librevenge opens files by name only. The name of the descriptor already open is the file
  // checked here, whatever the path leads to by now: no FIFO or device can take its place.
  const std::string name = "/proc/self/fd/" + std::to_string(fd_);
  stream_ = std::make_unique<librevenge::RVNGFileStream>(name.c_str());
}

SourceFile::~SourceFile() {
  stream_.reset();
  ::close(fd_);
}

tarvoke::Expected<std::unique_ptr<SourceFile>, std::string> SourceFile::open(const std::string& path) {
  // Not blocking: a FIFO would wait for a writer before it could even be told from a file.
  // Close-on-exec, so that no program the server started would inherit it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return tarvoke::unexpected(tarvoke::format("cannot read {}: {}", path, reason(errno)));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return tarvoke::unexpected(tarvoke::format("cannot read {}: {}", path, reason(error)));
  }
  // A FIFO or a device would block or never end; only a plain file is a document.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return tarvoke::unexpected(tarvoke::format("cannot read {}: not a regular file", path));
  }
  // libmspub takes the document's length as a 32-bit count.
  if (static_cast<std::uintmax_t>(info.st_size) > std::numeric_limits<unsigned int>::max()) {
    ::close(fd);
    return tarvoke::unexpected(tarvoke::format("cannot read {}: the file is larger than 4 GiB", path));
  }
  return std::unique_ptr<SourceFile>(new SourceFile(fd, info.st_size == 0));
}

}  // namespace pubserver
