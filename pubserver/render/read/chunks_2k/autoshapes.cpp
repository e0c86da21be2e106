#include "autoshapes.h"

namespace pubserver {

namespace {

constexpr std::size_t kind_97 = 0x29;
constexpr std::size_t flips_97 = 0x2b;
constexpr std::size_t kind_read = 0x31;
constexpr std::size_t flips_read = 0x33;

}  // namespace

bool put_autoshapes_where_libmspub_reads_them(const ContentsChunks2k& contents, std::vector<unsigned char>& out) {
  bool changed = false;
  for (const ContentsChunk& chunk : contents.chunks) {
    // Both places must lie inside the chunk: writing past its end would change its neighbour.
    if (chunk.type != autoshape_chunk_2k || chunk.end - chunk.offset <= flips_read) continue;
    out[chunk.offset + kind_read] = contents.bytes[chunk.offset + kind_97];
    out[chunk.offset + flips_read] = contents.bytes[chunk.offset + flips_97];
    changed = true;
  }
  return changed;
}

std::optional<uint16_t> autoshape_kind_2k(const ContentsChunks2k& contents, const ContentsChunk& chunk) {
  const std::size_t at = contents.text_in_contents ? kind_97 : kind_read;
  if (chunk.type != autoshape_chunk_2k || chunk.end - chunk.offset <= at) return std::nullopt;
  return contents.bytes[chunk.offset + at];
}

}  // namespace pubserver
