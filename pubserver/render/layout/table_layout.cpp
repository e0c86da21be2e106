/*
 * Draws a table in two passes, because row heights depend on the text in them. The first settles
 * the grid and column widths, lays out each cell's text to its width and raises rows that are too
 * low. The second turns the sizes into edge positions and paints each cell's background, text and
 * borders. The box supplies the origin and the width left for columns without one of their own;
 * the rows alone decide the height.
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

void stroke_line(cairo_t* cr, const CellBorder& border, double x1, double y1, double x2, double y2) {
  if (border.width <= 0) return;
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_set_source_rgb(cr, border.colour.red, border.colour.green, border.colour.blue);
  cairo_set_line_width(cr, border.width);
  cairo_stroke(cr);
}

}  // namespace

void draw_table(cairo_t* cr, PangoContext* context, const Table& table) {
  int columns = static_cast<int>(table.column_widths.size());
  int rows = static_cast<int>(table.row_heights.size());
  // Cells may reach past the columns and rows that have sizes, so the grid grows to hold them.
  for (const TableCell& cell : table.cells) {
    columns = std::max(columns, cell.column + cell.column_span);
    rows = std::max(rows, cell.row + cell.row_span);
  }
  if (columns <= 0 || rows <= 0) return;
  // The cap bounds the vectors below however large the spans are.
  columns = std::min(columns, max_table_extent);
  rows = std::min(rows, max_table_extent);

  std::vector<double> widths(static_cast<size_t>(columns), 0);
  // Columns without a width share what the known ones leave: in a box 300 wide with widths 100 and
  // 80 and four columns, the other two get 60 each. They get zero when nothing is left.
  const double known = std::accumulate(table.column_widths.begin(), table.column_widths.end(), 0.0);
  const int unknown = columns - static_cast<int>(table.column_widths.size());
  const double share = unknown > 0 ? std::max(0.0, table.box.width - known) / unknown : 0;
  for (int c = 0; c < columns; ++c) {
    widths[static_cast<size_t>(c)] =
        c < static_cast<int>(table.column_widths.size()) ? std::max(0.0, table.column_widths[static_cast<size_t>(c)]) : share;
  }
  // Rows without a given height start at zero and grow with their text.
  std::vector<double> heights(static_cast<size_t>(rows), 0);
  for (int r = 0; r < rows && r < static_cast<int>(table.row_heights.size()); ++r) {
    heights[static_cast<size_t>(r)] = std::max(0.0, table.row_heights[static_cast<size_t>(r)]);
  }

  // Stops at the edge of the grid, so a span that runs past it counts only the part inside.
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
    // Laid out even for a cell outside the grid, so that texts[i] belongs to cells[i] when
    // drawing. The floor of 1 keeps the width positive in columns narrower than the padding.
    texts.push_back(lay_out_text(context, cell.text, std::max(1.0, width)));
    if (cell.row >= rows) continue;
    const double needed = texts.back().height + 2 * cell_padding;
    const double have = span_sum(heights, cell.row, cell.row_span);
    if (needed > have) {
      // The last row spanned takes the whole shortfall. Text 40 high needs 45.76 with padding;
      // over two rows of 15 the second grows by 15.76. Later cells are measured against the raised
      // heights.
      const int last = std::min(cell.row + cell.row_span, rows) - 1;
      heights[static_cast<size_t>(last)] += needed - have;
    }
  }

  // Edges are running sums, one more than there are columns: from x 10, widths 50 and 60 give 10,
  // 60 and 120.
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
    if (cell.background) {
      cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
      cairo_set_source_rgb(cr, cell.background->red, cell.background->green, cell.background->blue);
      cairo_fill(cr);
    }
    double offset = 0;
    // Text with no room to spare stays at the top, whatever its alignment.
    const double free_space = (y1 - y0) - 2 * cell_padding - texts[i].height;
    if (free_space > 0 && cell.vertical_align == TableCell::VerticalAlign::middle) offset = free_space / 2;
    if (free_space > 0 && cell.vertical_align == TableCell::VerticalAlign::bottom) offset = free_space;
    draw_text(cr, texts[i], x0 + cell_padding, y0 + cell_padding + offset);
    // The borders are ordered left, right, top, bottom. They come after the background, which
    // would otherwise cover the inner half of each line.
    stroke_line(cr, cell.borders[0], x0, y0, x0, y1);
    stroke_line(cr, cell.borders[1], x1, y0, x1, y1);
    stroke_line(cr, cell.borders[2], x0, y0, x1, y0);
    stroke_line(cr, cell.borders[3], x0, y1, x1, y1);
  }
}

}  // namespace pubserver
