#include "source_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include "common/file_stream.h"
#include "common/format.h"

namespace pubserver {

namespace {

std::string reason(int error) { return std::generic_category().message(error); }

}  // namespace

tarvoke::Expected<std::vector<unsigned char>, std::string> read_source_file(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return tarvoke::unexpected(tarvoke::format("cannot read {}: {}", path, error.message()));
  // A FIFO or a device would block or never end; only a plain file is a document.
  if (!std::filesystem::is_regular_file(status)) {
    return tarvoke::unexpected(tarvoke::format("cannot read {}: not a regular file", path));
  }
  // "e": close-on-exec, so that no child the server starts inherits the descriptor.
  tarvoke::FileStream file(std::fopen(path.c_str(), "rbe"));
  if (!file) return tarvoke::unexpected(tarvoke::format("cannot read {}: {}", path, reason(errno)));

  std::vector<unsigned char> bytes;
  // Room for the whole file at once: grown by doubling, the buffer of a 160 KiB document
  // would hold 256 KiB until the PDF is written. A file that grows meanwhile is still read
  // whole; one larger than this is read as it comes.
  constexpr std::uintmax_t reserved_at_most = std::uintmax_t{64} << 20;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error) bytes.reserve(static_cast<std::size_t>(std::min(size, reserved_at_most)));
  unsigned char buffer[1 << 16];
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.insert(bytes.end(), buffer, buffer + got);
    // libmspub takes the document's length as a 32-bit count.
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
      return tarvoke::unexpected(tarvoke::format("cannot read {}: the file is larger than 4 GiB", path));
    }
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return tarvoke::unexpected(tarvoke::format("cannot read {}: {}", path, reason(errno)));
  return bytes;
}

}  // namespace pubserver
