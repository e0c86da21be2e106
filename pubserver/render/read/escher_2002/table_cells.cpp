/*
 * Goes from the contents directory to each table's chunk, from there by id to the chunk of its
 * cells, and gathers the cells that give an alignment known here. The directory is read once and
 * serves both lookups. A table that yields no such cell gets no entry in the result, so a list
 * found there is never empty.
 */
#include "table_cells.h"

#include <algorithm>
#include <optional>

#include "blocks.h"
#include "contents_directory.h"
#include "render/read/ole/byte_reader.h"

namespace pubserver {

namespace {

constexpr uint32_t table_chunk = 0x10;
constexpr uint32_t cells_chunk = 0x63;
constexpr uint8_t cells_block = 0x6b;
constexpr uint8_t cell_list_block = 0x02;
constexpr uint8_t first_row_block = 0x01;
constexpr uint8_t first_column_block = 0x03;
constexpr uint8_t alignment_block = 0x07;

std::optional<TableCell::VerticalAlign> alignment(uint32_t value) {
  switch (value) {
    case 0: return TableCell::VerticalAlign::top;
    case 1: return TableCell::VerticalAlign::middle;
    case 2: return TableCell::VerticalAlign::bottom;
    default: return std::nullopt;
  }
}

// The cells of a cells chunk that name their alignment.
std::vector<CellAlignment> aligned_cells(const ByteReader& in, std::size_t offset) {
  std::vector<CellAlignment> out;
  for (const Block& list : chunk_blocks(in, offset).value_or(std::vector<Block>{})) {
    if (list.id != cell_list_block || !list.nested) continue;
    // The fields of a nested block begin four bytes into its data, here and for each cell below.
    for (const Block& cell : blocks(in, list.data + 4, list.end)) {
      if (!cell.nested) continue;
      CellAlignment place;
      bool aligned = false;
      for (const Block& field : blocks(in, cell.data + 4, cell.end)) {
        if (field.nested) continue;
        // Clamped before the cast: 0xffffffff would otherwise turn into -1 and pass the upper
        // bound below, while clamped it equals max_table_extent and the cell is dropped.
        if (field.id == first_row_block)
          place.row = static_cast<int>(std::min<uint32_t>(field.value, max_table_extent));
        if (field.id == first_column_block)
          place.column = static_cast<int>(std::min<uint32_t>(field.value, max_table_extent));
        if (field.id == alignment_block) {
          const auto align = alignment(field.value);
          // An unknown value clears the flag again, so the last alignment field of a cell decides.
          aligned = align.has_value();
          if (align) place.align = *align;
        }
      }
      if (aligned && place.row < max_table_extent && place.column < max_table_extent) out.push_back(place);
    }
  }
  return out;
}

}  // namespace

std::map<uint32_t, std::vector<CellAlignment>> read_table_cell_alignments(const std::vector<unsigned char>& contents) {
  const ByteReader in(contents);
  const std::map<uint32_t, DirectoryChunk> chunks = read_contents_directory(in);
  std::map<uint32_t, std::vector<CellAlignment>> out;
  for (const auto& [id, chunk] : chunks) {
    if (chunk.type != table_chunk) continue;
    for (const Block& block : chunk_blocks(in, chunk.offset).value_or(std::vector<Block>{})) {
      if (block.id != cells_block || block.nested) continue;
      const auto cells = chunks.find(block.value);
      // A reference that leads nowhere, or to another type of chunk, is passed over and the next
      // one tried; the first that fits ends the search, even if its cells name no alignment.
      if (cells == chunks.end() || cells->second.type != cells_chunk) continue;
      std::vector<CellAlignment> aligned = aligned_cells(in, cells->second.offset);
      if (!aligned.empty()) out[id] = std::move(aligned);
      break;
    }
  }
  return out;
}

}  // namespace pubserver
