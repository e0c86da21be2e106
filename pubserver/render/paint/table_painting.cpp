/*
 * Paints a laid-out table cell by cell, in the order the layout lists them, inside the structure
 * elements that tag its rows and cells. A row's element stays open until a cell of another row
 * arrives or the cells run out, so the cells of one row must follow one another.
 */
#include "table_painting.h"

#include <optional>

#include "cairo_geometry.h"
#include "text_painting.h"

namespace pubserver {

namespace {

void stroke_line(DrawingDevice& device, const CellBorder& border, double x1, double y1, double x2, double y2) {
  if (border.width <= 0) return;
  device.stroke_path(line_path(x1, y1, x2, y2), {}, {border.colour, 1, border.width});
}

}  // namespace

void draw_table(DrawingDevice& device, const Table& table, const LaidOutTable& laid_out) {
  // Tagged as a table of rows and cells; a cell's background and borders are decoration,
  // drawn outside the cell's element.
  device.begin_structure("Table", "");
  // Empty until the first cell, which therefore opens a row without closing one, even in row 0.
  std::optional<int> row;
  for (const LaidOutCell& placed : laid_out.cells) {
    const TableCell& cell = table.cells[placed.cell];
    if (cell.row != row) {
      if (row) device.end_structure();
      device.begin_structure("TR", "");
      row = cell.row;
    }
    const double x0 = placed.left, y0 = placed.top, x1 = placed.right, y1 = placed.bottom;
    if (cell.background) device.fill_path(rectangle_path({x0, y0, x1 - x0, y1 - y0}), {}, {SolidPaint{*cell.background}});
    device.begin_structure("TD", "");
    draw_text(device, placed.text);
    device.end_structure();
    // The borders are held in the order left, right, top, bottom.
    stroke_line(device, cell.borders[0], x0, y0, x0, y1);
    stroke_line(device, cell.borders[1], x1, y0, x1, y1);
    stroke_line(device, cell.borders[2], x0, y0, x1, y0);
    stroke_line(device, cell.borders[3], x0, y1, x1, y1);
  }
  if (row) device.end_structure();
  device.end_structure();
}

}  // namespace pubserver
