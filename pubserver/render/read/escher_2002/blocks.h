#pragma once
// The blocks Publisher 2002 and later build their Contents chunks and text styles of: an id,
// a type that says how long the data is, then the data, which for some types is more blocks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "render/read/ole/byte_reader.h"

namespace pubserver {

struct Block {
  uint8_t id = 0;
  uint8_t type = 0;
  std::size_t data = 0;  // offset of its data
  std::size_t end = 0;   // offset after it
  uint32_t value = 0;    // the data of a block of 1, 2 or 4 bytes
  bool nested = false;   // whether its data is more blocks (or a string)
};

// The block at `at`, or nothing when it does not fit before `end`.
std::optional<Block> block_at(const ByteReader& in, std::size_t at, std::size_t end);

// The blocks from `at` to `end`, stopping at the first that does not fit.
std::vector<Block> blocks(const ByteReader& in, std::size_t at, std::size_t end);

// The blocks of a chunk or a style: a 32-bit length that counts itself, then blocks; nothing
// for one that does not fit in the stream.
std::optional<std::vector<Block>> chunk_blocks(const ByteReader& in, std::size_t offset);

}  // namespace pubserver
