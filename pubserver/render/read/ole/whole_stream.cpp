/*
 * Copies one named sub-stream into memory in steps of up to 64 KiB, freeing the sub-stream itself
 * on return. An empty stream gives an empty vector, not nothing; one that reaches the cap is
 * refused whole, never cut short.
 */
#include "whole_stream.h"

#include <cstddef>
#include <memory>

namespace pubserver {

std::optional<std::vector<unsigned char>> read_whole_stream(librevenge::RVNGInputStream& document, const char* name) {
  constexpr std::size_t max_bytes = std::size_t{64} << 20;
  std::unique_ptr<librevenge::RVNGInputStream> stream(document.getSubStreamByName(name));
  if (!stream) return std::nullopt;
  std::vector<unsigned char> bytes;
  stream->seek(0, librevenge::RVNG_SEEK_SET);
  while (!stream->isEnd() && bytes.size() < max_bytes) {
    unsigned long got = 0;
    const unsigned char* data = stream->read(65536, got);
    if (!data || got == 0) break;
    bytes.insert(bytes.end(), data, data + got);
  }
  if (bytes.size() >= max_bytes) return std::nullopt;
  return bytes;
}

}  // namespace pubserver
