// The reader of Publisher 98 shapes' fills and outlines, from a "Contents" stream.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/read/chunks_2k/contents_chunks.h"
#include "render/read/chunks_2k/shape_fills.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto contents = pubserver::read_contents_chunks(std::vector<unsigned char>(data, data + size), false);
  if (contents) (void)pubserver::read_shape_fills(*contents);
  return 0;
}
