#include "pubserver/server/document_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/format.h"
#include "common/unicode.h"
#include "pubserver/server/system_names.h"

namespace pubserver {

namespace {

constexpr unsigned char compound_file_signature[8] = {0xD0, 0xCF, 0x11, 0xE0,
                                                      0xA1, 0xB1, 0x1A, 0xE1};

std::string shown_name(const std::string& path) {
  return tarvoke::utf8_single_line(std::string(file_name_of(path)));
}

// The largest document this server can hold: the reader keeps the whole file in memory and
// parsing copies its streams again (a 400 MB file peaked at 838 MB), so half the address space
// the server is capped to. Nothing when it is not capped (sanitizer builds, Windows).
std::optional<std::uint64_t> largest_document() {
#ifdef _WIN32
  return std::nullopt;
#else
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur) / 2;
#endif
}

}  // namespace

std::optional<FileProblem> check_publisher_file(const std::string& path) {
  if (path.empty()) return FileProblem{"No file name was given.", true};
  const std::string name = shown_name(path);
  const int fd = ::open(path.c_str(), O_RDONLY | open_flags | open_without_waiting);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return FileProblem{tarvoke::format("The file {} could not be found.", name), true};
    }
    return FileProblem{tarvoke::format("The file {} could not be opened: {}.", name, std::strerror(errno))};
  }
  struct stat info {};
  unsigned char start[sizeof compound_file_signature] = {};
  std::size_t got = 0;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  while (regular && got < sizeof start) {
    const ssize_t n = ::read(fd, start + got, sizeof start - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(fd);
  if (!regular) return FileProblem{tarvoke::format("{} is not a file.", name)};
  // Refused before it is read: reading it would only fail once memory ran out, after seconds
  // or minutes.
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (const auto largest = largest_document(); largest && size > *largest) {
    return FileProblem{tarvoke::format("{} is too large to open: {} bytes, more than the {} bytes this server can hold.",
                                       name, size, *largest)};
  }
  if (got < sizeof start) {
    return FileProblem{tarvoke::format("{} is not a Publisher file or is damaged.", name)};
  }
  // Publisher 2.0 and later write compound files; Publisher 1.0 did not, and the renderer
  // cannot read its files. A whole file of something else says which of the two it may be.
  if (std::memcmp(start, compound_file_signature, sizeof start) != 0) {
    return FileProblem{tarvoke::format(
        "{} is not a Publisher file or is damaged. It may also come from a Publisher version that cannot be "
        "converted (Publisher 1.0).",
        name)};
  }
  return std::nullopt;
}

}  // namespace pubserver
