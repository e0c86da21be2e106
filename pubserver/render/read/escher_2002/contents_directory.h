#pragma once
// The chunks of a Publisher 2002+ "Contents" stream: its directory, which hangs off a trailer,
// names each chunk by its place in the directory (the id libmspub calls a chunk's sequence
// number, and Escher shapes refer to) and gives its type and offset.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "render/read/ole/byte_reader.h"
#include "render/document/rgb.h"

namespace pubserver {

// Block types of 2002+ chunks.
inline constexpr uint8_t directory_block_2002 = 0x90;
inline constexpr uint8_t container_block_2002 = 0x88;
inline constexpr uint8_t string_block_2002 = 0xc0;
inline constexpr uint8_t shape_id_block_2002 = 0x70;
inline constexpr uint8_t dummy_block_2002 = 0x78;

// Chunk types.
inline constexpr uint32_t page_chunk_2002 = 0x43;
inline constexpr uint32_t document_chunk_2002 = 0x44;
inline constexpr uint32_t palette_chunk_2002 = 0x5c;

struct Chunk2002 {
  uint32_t type = 0;
  std::size_t offset = 0;
};

// The chunks by id; empty for a stream of another version or without a directory.
std::map<uint32_t, Chunk2002> contents_directory_2002(const ByteReader& in);

// The document's palette, from the bytes of a 2002+ "Contents" stream, numbered as libmspub
// numbers it.
std::vector<Rgb> palette(const std::vector<unsigned char>& contents);

// A colour as Escher options and text styles give it: 0x00bbggrr, or 0x08 in the top byte
// for an entry of the document's palette. Anything else, and an entry the palette lacks, is
// black, as libmspub draws such colours.
Rgb colour_2002(uint32_t value, const std::vector<Rgb>& palette);

}  // namespace pubserver
