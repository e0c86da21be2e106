#include "contents_directory.h"

#include <optional>
#include <vector>

#include "blocks.h"
#include "render/read/ole/publisher_version.h"

namespace pubserver {

namespace {

Rgb rgb_of(uint32_t value) {
  return Rgb{(value & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, ((value >> 16) & 0xff) / 255.0};
}

}  // namespace

Rgb palette_colour(uint32_t value, const std::vector<Rgb>& palette) {
  if (value >> 24 == 0) return rgb_of(value);
  const std::size_t index = value & 0xffffff;
  return value >> 24 == 0x08 && index < palette.size() ? palette[index] : Rgb{};
}

std::map<uint32_t, DirectoryChunk> read_contents_directory(const ByteReader& in) {
  // Only 2002 and later have it: it hangs off a trailer.
  if (publisher_version(in.bytes(), false) != PublisherVersion::v2002_on) return {};
  const std::size_t trailer = in.dword(0x1a);
  if (!in.has(trailer, 4)) return {};
  std::map<uint32_t, DirectoryChunk> chunks;
  std::size_t at = trailer + 4;
  for (int part = 0; part < 3; ++part) {
    const auto block = block_at(in, at, in.size());
    if (!block) break;
    // Like libmspub, the part after a nested one other than the directory or a string is
    // read from inside it.
    at = block->nested && block->type != directory_block && block->type != string_block ? block->data + 4
                                                                                                 : block->end;
    if (block->type != directory_block) continue;
    uint32_t id = 0;
    for (const Block& entry : blocks(in, block->data + 4, block->end)) {
      const uint32_t this_id = id++;
      if (entry.type != container_block) continue;
      std::optional<uint32_t> type;
      std::optional<std::size_t> offset;
      for (const Block& field : blocks(in, entry.data + 4, entry.end)) {
        if (field.id == 0x2) type = field.value;
        if (field.id == 0x4) offset = field.value;
      }
      if (!type || !offset) continue;
      chunks[this_id] = DirectoryChunk{*type, *offset};
    }
  }
  return chunks;
}

std::vector<Rgb> palette(const std::vector<unsigned char>& contents) {
  const ByteReader in(contents);
  std::vector<Rgb> colours;
  for (const auto& [id, chunk] : read_contents_directory(in)) {
    if (chunk.type != directory_palette_chunk) continue;
    for (const Block& block : chunk_blocks(in, chunk.offset).value_or(std::vector<Block>{})) {
      if (block.type != 0xa0 || !block.nested) continue;
      for (const Block& entry : blocks(in, block.data + 4, block.end)) {
        // An empty entry still takes its place, as black.
        if (entry.type == dummy_block) colours.push_back(Rgb{});
        if (entry.type != container_block) continue;
        for (const Block& field : blocks(in, entry.data + 4, entry.end)) {
          if (field.id == 0x1) colours.push_back(rgb_of(field.value));
        }
      }
    }
  }
  // libmspub puts black first in a palette of fewer than eight colours, and so counts the
  // document's entries from 1.
  if (colours.size() < 8) colours.insert(colours.begin(), Rgb{});
  return colours;
}

}  // namespace pubserver
