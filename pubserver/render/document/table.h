#pragma once
// A table: its grid in points and its cells, each with its text.

#include <array>
#include <optional>
#include <vector>

#include "box.h"
#include "rgb.h"
#include "text_flow.h"

namespace pubserver {

struct CellBorder {
  double width = 0;  // points; 0 for none
  Rgb colour;
};

struct TableCell {
  int column = 0;
  int row = 0;
  int column_span = 1;
  int row_span = 1;
  std::optional<Rgb> background;
  std::array<CellBorder, 4> borders;  // left, right, top, bottom
  enum class VerticalAlign { top, middle, bottom };
  VerticalAlign vertical_align = VerticalAlign::top;
  TextFlow text;
};

struct Table {
  Box box;
  std::vector<double> column_widths;  // points
  std::vector<double> row_heights;    // points, as the document gives them
  std::vector<TableCell> cells;
};

// Larger indices come only from damaged files; they would make layout loop for nothing.
inline constexpr int max_table_extent = 1000;

}  // namespace pubserver
