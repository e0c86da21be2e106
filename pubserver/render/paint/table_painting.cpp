#include "table_painting.h"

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
  for (const LaidOutCell& placed : laid_out.cells) {
    const TableCell& cell = table.cells[placed.cell];
    const double x0 = placed.left, y0 = placed.top, x1 = placed.right, y1 = placed.bottom;
    if (cell.background) device.fill_path(rectangle_path({x0, y0, x1 - x0, y1 - y0}), {}, {SolidPaint{*cell.background}});
    draw_text(device, placed.text);
    stroke_line(device, cell.borders[0], x0, y0, x0, y1);
    stroke_line(device, cell.borders[1], x1, y0, x1, y1);
    stroke_line(device, cell.borders[2], x0, y0, x1, y0);
    stroke_line(device, cell.borders[3], x0, y1, x1, y1);
  }
}

}  // namespace pubserver
