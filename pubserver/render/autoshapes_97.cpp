#include "autoshapes_97.h"

namespace pubserver {

namespace {

constexpr std::size_t kind_97 = 0x29;
constexpr std::size_t flips_97 = 0x2b;
constexpr std::size_t kind_read = 0x31;
constexpr std::size_t flips_read = 0x33;

}  // namespace

std::optional<std::vector<unsigned char>> autoshapes_where_libmspub_reads_them(const Contents2k& contents) {
  std::optional<std::vector<unsigned char>> out;
  for (const Chunk2k& chunk : contents.chunks) {
    // Both places must lie inside the chunk: writing past its end would change its neighbour.
    if (chunk.type != autoshape_chunk_2k || chunk.end - chunk.offset <= flips_read) continue;
    if (!out) out = contents.bytes;
    (*out)[chunk.offset + kind_read] = contents.bytes[chunk.offset + kind_97];
    (*out)[chunk.offset + flips_read] = contents.bytes[chunk.offset + flips_97];
  }
  return out;
}

}  // namespace pubserver
