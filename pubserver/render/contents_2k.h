#pragma once
// The "Contents" stream of a Publisher 2.0 to 2000 document: a header, chunks that each open
// with their type word, and a table that gives every chunk's id, its parent's id and where it
// starts. Everything read from it is checked against its length: a hostile table yields
// fewer chunks, never a read outside the stream.

#include <librevenge-stream/librevenge-stream.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pubserver {

struct Chunk2k {
  uint16_t id = 0;
  uint16_t parent = 0;
  uint16_t type = 0;
  std::size_t offset = 0;
  std::size_t end = 0;    // where the next chunk, the table or the stream begins
  std::size_t entry = 0;  // where its entry in the table begins
};

struct Contents2k {
  std::vector<unsigned char> bytes;
  std::vector<Chunk2k> chunks;  // in the table's order
  std::size_t table = 0;

  bool has(std::size_t offset, std::size_t length) const {
    return offset <= bytes.size() && length <= bytes.size() - offset;
  }
  // Little-endian words; the caller has checked the place with has().
  uint16_t word(std::size_t offset) const {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  }
  uint32_t dword(std::size_t offset) const { return word(offset) | (static_cast<uint32_t>(word(offset + 2)) << 16); }
};

// Chunk types, the first word of each chunk.
inline constexpr uint16_t picture_chunk_2k = 0x02;
inline constexpr uint16_t autoshape_chunk_2k = 0x06;
inline constexpr uint16_t group_chunk_2k = 0x0f;
inline constexpr uint16_t page_chunk_2k = 0x14;
inline constexpr uint16_t document_chunk_2k = 0x15;

// A table entry: a word, the chunk's id, its parent's id, its offset.
inline constexpr std::size_t chunk_entry_parent_2k = 4;

// Nothing for another version's stream, or one whose header or table cannot be read.
std::optional<Contents2k> read_contents_2k(std::vector<unsigned char> bytes);
std::optional<Contents2k> read_contents_2k(librevenge::RVNGInputStream& document);

}  // namespace pubserver
