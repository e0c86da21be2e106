/*
 * Sizes a table's grid, sets each cell's text at the width its columns give it, and only then
 * fixes where cells lie. Control runs one way: column widths decide how text wraps, wrapped text
 * decides row heights, and the finished heights give the edges that cells are placed between. The
 * laid-out texts run parallel to the table's cells, so one index serves both passes.
 */
#include "table_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "text_layout.h"

namespace pubserver {

namespace {

// Publisher's default cell margins are small; these match what it shows.
constexpr double cell_padding = 2.88;  // 0.04 inch

}  // namespace

LaidOutTable lay_out_table(PangoContext* context, const Table& table) {
  LaidOutTable out;
  int columns = static_cast<int>(table.column_widths.size());
  int rows = static_cast<int>(table.row_heights.size());
  // Cells may reach past the listed sizes and widen the grid: two column widths and a cell at
  // column 2 spanning 2 make four columns.
  for (const TableCell& cell : table.cells) {
    columns = std::max(columns, cell.column + cell.column_span);
    rows = std::max(rows, cell.row + cell.row_span);
  }
  if (columns <= 0 || rows <= 0) return out;
  columns = std::min(columns, max_table_extent);
  rows = std::min(rows, max_table_extent);

  std::vector<double> widths(static_cast<size_t>(columns), 0);
  const double known = std::accumulate(table.column_widths.begin(), table.column_widths.end(), 0.0);
  const int unknown = columns - static_cast<int>(table.column_widths.size());
  // Columns without a width split what the known ones leave of the box: 300 wide with 100 and 80
  // known leaves 60 for each of two more.
  const double share = unknown > 0 ? std::max(0.0, table.box.width - known) / unknown : 0;
  for (int c = 0; c < columns; ++c) {
    widths[static_cast<size_t>(c)] =
        c < static_cast<int>(table.column_widths.size()) ? std::max(0.0, table.column_widths[static_cast<size_t>(c)]) : share;
  }
  std::vector<double> heights(static_cast<size_t>(rows), 0);
  for (int r = 0; r < rows && r < static_cast<int>(table.row_heights.size()); ++r) {
    heights[static_cast<size_t>(r)] = std::max(0.0, table.row_heights[static_cast<size_t>(r)]);
  }

  auto span_sum = [](const std::vector<double>& sizes, int from, int count) {
    double sum = 0;
    for (int i = from; i < from + count && i < static_cast<int>(sizes.size()); ++i) sum += sizes[static_cast<size_t>(i)];
    return sum;
  };

  // Lay out every cell first: the rows' heights depend on their text.
  std::vector<LaidOutText> texts;
  texts.reserve(table.cells.size());
  for (const TableCell& cell : table.cells) {
    const double width = span_sum(widths, cell.column, cell.column_span) - 2 * cell_padding;
    // Added before the row check below, so that texts[i] stays the text of cell i even for a cell
    // that is not placed.
    texts.push_back(lay_out_text(context, cell.text, std::max(1.0, width)));
    if (cell.row >= rows) continue;
    const double needed = texts.back().height + 2 * cell_padding;
    const double have = span_sum(heights, cell.row, cell.row_span);
    if (needed > have) {
      // The shortfall goes to the span's last row: over two rows of 20, a cell needing 50 makes
      // the second 30.
      const int last = std::min(cell.row + cell.row_span, rows) - 1;
      heights[static_cast<size_t>(last)] += needed - have;
    }
  }

  // One edge more than there are columns: widths 60 and 40 from x 10 give 10, 70 and 110.
  std::vector<double> xs(static_cast<size_t>(columns) + 1, table.box.x);
  for (int c = 0; c < columns; ++c) xs[static_cast<size_t>(c) + 1] = xs[static_cast<size_t>(c)] + widths[static_cast<size_t>(c)];
  std::vector<double> ys(static_cast<size_t>(rows) + 1, table.box.y);
  for (int r = 0; r < rows; ++r) ys[static_cast<size_t>(r) + 1] = ys[static_cast<size_t>(r)] + heights[static_cast<size_t>(r)];

  for (size_t i = 0; i < table.cells.size(); ++i) {
    const TableCell& cell = table.cells[i];
    if (cell.column >= columns || cell.row >= rows) continue;
    const double x0 = xs[static_cast<size_t>(cell.column)];
    const double x1 = xs[static_cast<size_t>(std::min(cell.column + cell.column_span, columns))];
    const double y0 = ys[static_cast<size_t>(cell.row)];
    const double y1 = ys[static_cast<size_t>(std::min(cell.row + cell.row_span, rows))];
    double offset = 0;
    // Read before the text is moved away below. A row of 40 with text 20 high leaves 14.24, so
    // middle alignment lowers it by 7.12.
    const double free_space = (y1 - y0) - 2 * cell_padding - texts[i].height;
    if (free_space > 0 && cell.vertical_align == TableCell::VerticalAlign::middle) offset = free_space / 2;
    if (free_space > 0 && cell.vertical_align == TableCell::VerticalAlign::bottom) offset = free_space;
    out.cells.push_back({i, x0, y0, x1, y1,
                         position_text(std::move(texts[i]), x0 + cell_padding, y0 + cell_padding + offset)});
  }
  return out;
}

}  // namespace pubserver
