#pragma once
// How the cells of a Publisher 2002+ table set their text upright, which libmspub does not
// read: the table's chunk (type 0x10) names, by its block 0x6b, a chunk of its cells (type
// 0x63) whose block 0x02 lists them, each with the rows (0x01, 0x02) and columns (0x03,
// 0x04) it spans, the first and last counted from 0 and 0 where the block is missing, and its
// vertical alignment (0x07: 0 top, 1 middle, 2 bottom; top where it is missing).

#include <cstdint>
#include <map>
#include <vector>

#include "render/document/table.h"

namespace pubserver {

struct CellAlignment {
  int row = 0;  // the cell's first
  int column = 0;
  TableCell::VerticalAlign align = TableCell::VerticalAlign::top;
};

// The cells that say how they align, by their table's chunk id, from the bytes of a 2002+
// "Contents" stream; a cell of an alignment this does not know, or beyond the largest table
// there is, is left out.
std::map<uint32_t, std::vector<CellAlignment>> read_table_cell_alignments(const std::vector<unsigned char>& contents);

}  // namespace pubserver
