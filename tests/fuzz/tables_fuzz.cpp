// The reader of Publisher 2.0-97 tables, from a "Contents" stream that keeps the text.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/read/chunks_2k/contents_chunks.h"
#include "render/read/chunks_2k/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto contents = pubserver::read_contents_chunks(std::vector<unsigned char>(data, data + size), true);
  if (contents) (void)pubserver::read_tables(*contents);
  return 0;
}
