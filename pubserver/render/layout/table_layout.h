#pragma once
// A table laid out at once: a row grows to the tallest text among its cells, as Publisher's
// rows do.

#include <pango/pango.h>

#include <cstddef>
#include <vector>

#include "render/document/table.h"
#include "text_layout.h"

namespace pubserver {

// A cell where it lies once the rows have grown, with its text in place.
struct LaidOutCell {
  std::size_t cell = 0;  // of the table's cells
  double left = 0, top = 0, right = 0, bottom = 0;
  PositionedText text;
};

// The cells that lie in the table's grid, in the table's order.
struct LaidOutTable {
  std::vector<LaidOutCell> cells;
};

LaidOutTable lay_out_table(PangoContext* context, const Table& table);

}  // namespace pubserver
