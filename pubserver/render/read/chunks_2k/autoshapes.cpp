/*
 * Moves two bytes per autoshape chunk from one offset to another in a copy of the stream, and
 * reads the kind byte back from whichever offset the document's version uses.
 */
#include "autoshapes.h"

namespace pubserver {

namespace {

constexpr std::size_t kind_text_in_contents = 0x29;
constexpr std::size_t flips_text_in_contents = 0x2b;
constexpr std::size_t kind_read = 0x31;
constexpr std::size_t flips_read = 0x33;

}  // namespace

// The version is not checked here: on a 98 or 2000 document the copy would overwrite the right
// bytes.
bool put_autoshapes_where_libmspub_reads_them(const ContentsChunks& contents, std::vector<unsigned char>& out) {
  bool changed = false;
  for (const ContentsChunk& chunk : contents.chunks) {
    // Both places must lie inside the chunk: writing past its end would change its neighbour.
    if (chunk.type != autoshape_chunk || chunk.end - chunk.offset <= flips_read) continue;
    out[chunk.offset + kind_read] = contents.bytes[chunk.offset + kind_text_in_contents];
    out[chunk.offset + flips_read] = contents.bytes[chunk.offset + flips_text_in_contents];
    changed = true;
  }
  return changed;
}

std::optional<uint16_t> autoshape_kind(const ContentsChunks& contents, const ContentsChunk& chunk) {
  // The kind needs 42 bytes of chunk at 0x29, or 50 at 0x31.
  const std::size_t at = contents.text_in_contents ? kind_text_in_contents : kind_read;
  if (chunk.type != autoshape_chunk || chunk.end - chunk.offset <= at) return std::nullopt;
  return contents.bytes[chunk.offset + at];
}

}  // namespace pubserver
