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
inline constexpr uint8_t directory_block = 0x90;
inline constexpr uint8_t container_block = 0x88;
inline constexpr uint8_t string_block = 0xc0;
inline constexpr uint8_t shape_id_block = 0x70;
inline constexpr uint8_t dummy_block = 0x78;

// Chunk types.
inline constexpr uint32_t directory_page_chunk = 0x43;
inline constexpr uint32_t directory_document_chunk = 0x44;
inline constexpr uint32_t directory_palette_chunk = 0x5c;

struct DirectoryChunk {
  uint32_t type = 0;
  std::size_t offset = 0;
};

// The chunks by id; empty for a stream of another version or without a directory.
std::map<uint32_t, DirectoryChunk> read_contents_directory(const ByteReader& in);

// The document's palette, from the bytes of a 2002+ "Contents" stream, numbered as libmspub
// numbers it.
std::vector<Rgb> palette(const std::vector<unsigned char>& contents);

// A colour as Escher options and text styles give it: 0x00bbggrr, or 0x08 in the top byte
// for an entry of the document's palette. Anything else, and an entry the palette lacks, is
// black, as libmspub draws such colours.
Rgb palette_colour(uint32_t value, const std::vector<Rgb>& palette);

}  // namespace pubserver
