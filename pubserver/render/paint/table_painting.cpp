#include "table_painting.h"

#include "text_painting.h"

namespace pubserver {

namespace {

void stroke_line(cairo_t* cr, const CellBorder& border, double x1, double y1, double x2, double y2) {
  if (border.width <= 0) return;
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_set_source_rgb(cr, border.colour.red, border.colour.green, border.colour.blue);
  cairo_set_line_width(cr, border.width);
  cairo_stroke(cr);
}

}  // namespace

void draw_table(cairo_t* cr, const Table& table, const LaidOutTable& laid_out) {
  for (const LaidOutCell& placed : laid_out.cells) {
    const TableCell& cell = table.cells[placed.cell];
    const double x0 = placed.left, y0 = placed.top, x1 = placed.right, y1 = placed.bottom;
    if (cell.background) {
      cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
      cairo_set_source_rgb(cr, cell.background->red, cell.background->green, cell.background->blue);
      cairo_fill(cr);
    }
    draw_text(cr, placed.text);
    stroke_line(cr, cell.borders[0], x0, y0, x0, y1);
    stroke_line(cr, cell.borders[1], x1, y0, x1, y1);
    stroke_line(cr, cell.borders[2], x0, y0, x1, y0);
    stroke_line(cr, cell.borders[3], x0, y1, x1, y1);
  }
}

}  // namespace pubserver
