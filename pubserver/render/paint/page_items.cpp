#include "page_items.h"

#include <cmath>
#include <memory>

#include "shape_painting.h"
#include "table_painting.h"
#include "text_painting.h"
#include "wordart_painting.h"

namespace pubserver {

namespace {

constexpr double pi = 3.14159265358979323846;

struct ContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using CairoPtr = std::unique_ptr<cairo_t, ContextRelease>;

// A text box's lines, turned with the box: clockwise, the way libmspub turns the outline of
// the same box (its angle is the document's, which both formats count clockwise once read:
// Publisher 97-2000 stores it counter-clockwise and libmspub converts it).
void paint_text_box(cairo_t* cr, const TextBox& object, const PositionedText& text) {
  if (object.rotation_degrees != 0 && std::isfinite(object.rotation_degrees)) {
    const double cx = object.box.x + object.box.width / 2;
    const double cy = object.box.y + object.box.height / 2;
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, object.rotation_degrees * pi / 180.0);
    cairo_translate(cr, -cx, -cy);
  }
  draw_text(cr, text);
}

void append_oval(cairo_t* cr, const Box& frame) {
  // A singular scale would put the context in an error state for the rest of the page.
  if (frame.empty()) return;
  cairo_save(cr);
  cairo_translate(cr, frame.x + frame.width / 2, frame.y + frame.height / 2);
  cairo_scale(cr, frame.width / 2, frame.height / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
  cairo_restore(cr);
}

void fill_read_shape(cairo_t* cr, const ReadShape& read, const Box& page) {
  if (!read.fill) return;
  GraphicStyle style;
  style.fill = GraphicStyle::Fill::solid;
  style.fill_colour = *read.fill;
  if (read.oval) {
    append_oval(cr, read.frame);
  } else {
    cairo_rectangle(cr, read.frame.x, read.frame.y, read.frame.width, read.frame.height);
  }
  paint_current_path(cr, style, true, page);
}

// Publisher draws an outline inside its frame, as libmspub places the sides it reads.
void outline_read_shape(cairo_t* cr, const ReadShape& read, const Box& page) {
  if (!read.outline) return;
  const Box& frame = read.frame;
  const std::vector<OutlineSide>& sides = *read.outline;
  auto style_of = [](const OutlineSide& side) {
    GraphicStyle style;
    style.stroke = true;
    style.stroke_colour = side.colour;
    style.stroke_width = side.width;
    return style;
  };
  if (read.oval) {
    if (sides.empty() || sides[0].width <= 0) return;
    const double width = sides[0].width;
    const Box inside{frame.x + width / 2, frame.y + width / 2, frame.width - width, frame.height - width};
    if (inside.empty()) {
      // Thicker than the oval: all line.
      GraphicStyle style;
      style.fill = GraphicStyle::Fill::solid;
      style.fill_colour = sides[0].colour;
      append_oval(cr, frame);
      paint_current_path(cr, style, true, page);
      return;
    }
    append_oval(cr, inside);
    paint_current_path(cr, style_of(sides[0]), false, page);
    return;
  }
  if (sides.size() != 4) return;
  const OutlineSide& left = sides[0];
  const OutlineSide& top = sides[1];
  const OutlineSide& right = sides[2];
  const OutlineSide& bottom = sides[3];
  auto line = [&](const OutlineSide& side, double x0, double y0, double x1, double y1) {
    if (side.width <= 0) return;
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    paint_current_path(cr, style_of(side), false, page);
  };
  // In libmspub's order: left, right, top, bottom, each end to end.
  line(left, frame.x + left.width / 2, frame.bottom(), frame.x + left.width / 2, frame.y);
  line(right, frame.right() - right.width / 2, frame.y, frame.right() - right.width / 2, frame.bottom());
  line(top, frame.x, frame.y + top.width / 2, frame.right(), frame.y + top.width / 2);
  line(bottom, frame.right(), frame.bottom() - bottom.width / 2, frame.x, frame.bottom() - bottom.width / 2);
}

void paint_read_shape(cairo_t* cr, const ReadShape& read, const Box& page) {
  fill_read_shape(cr, read, page);
  outline_read_shape(cr, read, page);
}

// Draws one item as `laid_out` gives its text.
struct ItemPainter {
  cairo_t* cr;
  PangoContext* text;
  const Box& page;
  const LaidOutItem& laid_out;

  void operator()(const std::monostate&) const {}
  void operator()(const ShapeDrawing& drawing) const {
    const StyledPath& shape = drawing.shape;
    if (shape.has_path) {
      trace_path(cr, shape.path);
      paint_current_path(cr, shape.style, shape.closed, page);
    }
    if (drawing.drawn_after) paint_read_shape(cr, *drawing.drawn_after, page);
  }
  void operator()(const ReadShape& read) const { paint_read_shape(cr, read, page); }
  void operator()(const FramedPicture& picture) const { draw_picture(cr, picture.picture, picture.frame, page); }
  void operator()(const TextBox& box) const {
    if (const auto* lines = std::get_if<PositionedText>(&laid_out)) paint_text_box(cr, box, *lines);
  }
  void operator()(const Table& table) const {
    if (const auto* cells = std::get_if<LaidOutTable>(&laid_out)) draw_table(cr, table, *cells);
  }
  void operator()(const WordArt& art) const { paint_wordart(cr, text, art, page); }
};

}  // namespace

void trace_path(cairo_t* cr, const Path& path) {
  for (const PathSegment& segment : path) {
    const auto& p = segment.points;
    switch (segment.kind) {
      case PathSegment::Kind::move_to: cairo_move_to(cr, p[0], p[1]); break;
      case PathSegment::Kind::line_to: cairo_line_to(cr, p[0], p[1]); break;
      case PathSegment::Kind::curve_to: cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]); break;
      case PathSegment::Kind::close: cairo_close_path(cr); break;
    }
  }
}

void paint_page_items(cairo_surface_t* surface, PangoContext* text, const std::vector<Item>& items, const Box& page,
                      LinkedStories& stories) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    CairoPtr cr(cairo_create(surface));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) continue;
    const LaidOutItem laid_out = lay_out_item(text, items, i, stories);
    std::visit(ItemPainter{cr.get(), text, page, laid_out}, items[i].drawing);
  }
}

}  // namespace pubserver
