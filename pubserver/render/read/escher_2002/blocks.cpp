/*
 * Splits a byte range into consecutive blocks: a two-byte header gives id and type, the type gives
 * the data length, and each block's end is where the next starts. Nested blocks are not descended
 * into; callers walk them from data + 4.
 */
#include "blocks.h"

namespace pubserver {

namespace {

// Block types, their data lengths (-1: a 32-bit length that counts itself comes first), as
// libmspub reads them.
int block_data_length(uint8_t type) {
  switch (type) {
    case 0x78: case 0x05: case 0x08: case 0x0a: return 0;
    case 0x10: case 0x12: case 0x18: case 0x1a: case 0x07: return 2;
    case 0x20: case 0x22: case 0x58: case 0x68: case 0x70: case 0xb8: return 4;
    case 0x28: return 8;
    case 0x38: return 16;
    case 0x48: return 24;
    case 0xc0: case 0x80: case 0x82: case 0x88: case 0x8a: case 0x90: case 0x98: case 0xa0: return -1;
    // An unknown type counts as having no data, so the walk resumes right after its header.
    default: return 0;
  }
}

}  // namespace

std::optional<Block> block_at(const ByteReader& in, std::size_t at, std::size_t end) {
  if (at >= end || end - at < 2) return std::nullopt;
  Block block{in.byte(at), in.byte(at + 1), at + 2, 0, 0, false};
  const int length = block_data_length(block.type);
  if (length < 0) {
    if (end - block.data < 4) return std::nullopt;
    const uint32_t size = in.dword(block.data);
    // The size includes its own four bytes: with data at 102 and size 10, end is 112.
    if (size < 4 || size > end - block.data) return std::nullopt;
    block.end = block.data + size;
    block.nested = true;
    return block;
  }
  if (static_cast<std::size_t>(length) > end - block.data) return std::nullopt;
  block.end = block.data + length;
  // Data of 8, 16 or 24 bytes leaves value at 0.
  if (length == 1) block.value = in.byte(block.data);
  if (length == 2) block.value = in.word(block.data);
  if (length == 4) block.value = in.dword(block.data);
  return block;
}

std::vector<Block> blocks(const ByteReader& in, std::size_t at, std::size_t end) {
  std::vector<Block> found;
  // Each block ends at least two bytes after it starts, so the loop terminates.
  while (auto block = block_at(in, at, end)) {
    found.push_back(*block);
    at = block->end;
  }
  return found;
}

std::optional<std::vector<Block>> chunk_blocks(const ByteReader& in, std::size_t offset) {
  if (!in.has(offset, 4)) return std::nullopt;
  const uint32_t length = in.dword(offset);
  if (length < 4 || !in.has(offset, length)) return std::nullopt;
  return blocks(in, offset + 4, offset + length);
}

}  // namespace pubserver
