#include "objects_read_from_document.h"

#include <algorithm>
#include <cmath>

#include "render/layout/table_layout.h"
#include "render/paint/shape_painting.h"

namespace pubserver {

namespace {

constexpr double pi = 3.14159265358979323846;

// From the page's centre, as the readers measure, to the page's corner.
Box on_page(Box frame, const Box& page) {
  // On a page 600 points wide, a frame at x = -300 comes to 0 and one at x = 0 to 300; its size
  // stays.
  frame.x += page.width / 2;
  frame.y += page.height / 2;
  return frame;
}

// libmspub draws a shape's fill on its frame; its line may be drawn a little inside.
constexpr double tolerance = 1;
bool near(double a, double b) { return std::abs(a - b) <= tolerance; }

bool covers(const Box& drawn, const Box& frame) {
  return near(frame.x, drawn.x) && near(frame.y, drawn.y) && near(frame.right(), drawn.right()) &&
         near(frame.bottom(), drawn.bottom());
}

// libmspub strokes a rectangle whose sides differ one side at a time, each from one corner
// to the next, moved inside by half its width: never outside, so that the side shared by two
// frames side by side belongs to one of them.
bool runs_along_a_side(const Box& drawn, const Box& frame) {
  constexpr double rounding = 0.01;
  const bool inside = drawn.x >= frame.x - rounding && drawn.right() <= frame.right() + rounding &&
                      drawn.y >= frame.y - rounding && drawn.bottom() <= frame.bottom() + rounding;
  const bool across = drawn.height <= tolerance && near(drawn.x, frame.x) && near(drawn.right(), frame.right());
  const bool down = drawn.width <= tolerance && near(drawn.y, frame.y) && near(drawn.bottom(), frame.bottom());
  return inside && (across || down);
}

// Tells "no fill was read", which leaves the style alone, from "read as unfilled", which clears
// it. The opacity goes back to 1 so that a replaced fill's opacity does not carry over.
void take_fill(const ShapeFillOnPage& read, GraphicStyle& style) {
  if (!read.fill_read) return;
  style.fill = read.fill ? GraphicStyle::Fill::solid : GraphicStyle::Fill::none;
  if (read.fill) {
    style.fill_colour = *read.fill;
    style.fill_opacity = 1;
  }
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

void append_outline_path(cairo_t* cr, const ShapeFillOnPage& read, const Box& frame) {
  if (read.oval) {
    append_oval(cr, frame);
  } else {
    cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
  }
}

void fill_as_read(cairo_t* cr, const ShapeFillOnPage& read, const Box& frame, const Box& page) {
  if (!read.fill_read || !read.fill) return;
  GraphicStyle style;
  style.fill = GraphicStyle::Fill::solid;
  style.fill_colour = *read.fill;
  append_outline_path(cr, read, frame);
  paint_current_path(cr, style, true, page);
}

// Publisher draws an outline inside its frame, as libmspub places the sides it reads.
void draw_outline(cairo_t* cr, const ShapeFillOnPage& read, const Box& frame, const Box& page) {
  if (!read.outline) return;
  const std::vector<ShapeLine98>& sides = *read.outline;
  auto style_of = [](const ShapeLine98& side) {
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
  const ShapeLine98& left = sides[0];
  const ShapeLine98& top = sides[1];
  const ShapeLine98& right = sides[2];
  const ShapeLine98& bottom = sides[3];
  auto line = [&](const ShapeLine98& side, double x0, double y0, double x1, double y1) {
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

Item read_item(Item::Kind kind, uint16_t chunk, const Box& frame) {
  Item item;
  item.kind = kind;
  item.identity = Identity::chunk(chunk);
  item.read_by = ReadBy::contents;
  item.frame = frame;
  return item;
}

}  // namespace

void ObjectsReadFromDocument::set_fills(std::vector<ShapeFillOnPage> fills) {
  fills_ = std::move(fills);
  taken_.assign(fills_.size(), false);
}

bool ObjectsReadFromDocument::take_shape(std::size_t position, const Box& page, const std::optional<Box>& drawn,
                                         bool closed, GraphicStyle& style,
                                         std::function<void(cairo_t*)>& outline_after) {
  if (!drawn) return true;
  std::optional<std::size_t> match;
  for (std::size_t i = 0; i < fills_.size(); ++i) {
    if (fills_[i].page_position != position) continue;
    const Box frame = on_page(fills_[i].frame, page);
    const bool rectangle_with_outline = fills_[i].outline && !fills_[i].oval;
    if (closed ? !covers(*drawn, frame) : !rectangle_with_outline || !runs_along_a_side(*drawn, frame)) continue;
    // Two shapes on one frame: which one libmspub is drawing is not known.
    if (match) return true;
    match = i;
  }
  if (!match) return true;
  const ShapeFillOnPage& read = fills_[*match];
  const bool first = !taken_[*match];
  taken_[*match] = true;
  // libmspub fills a shape in one call and strokes it in the next ones, with no fill.
  const bool libmspubs_fill = closed && style.fill != GraphicStyle::Fill::none;
  if (!read.outline) {
    if (closed) take_fill(read, style);
    return true;
  }
  if (!first) {
    // A stroke of an outline already drawn.
    if (!libmspubs_fill) return false;
    take_fill(read, style);
    style.stroke = false;
    return true;
  }
  const Box frame = on_page(read.frame, page);
  if (libmspubs_fill) {
    take_fill(read, style);
    style.stroke = false;
    outline_after = [read, frame, page](cairo_t* cr) { draw_outline(cr, read, frame, page); };
    return true;
  }
  // libmspub did not fill the shape: the fill read is drawn with the outline, in place of the stroke.
  style.fill = GraphicStyle::Fill::none;
  style.stroke = false;
  outline_after = [read, frame, page](cairo_t* cr) {
    fill_as_read(cr, read, frame, page);
    draw_outline(cr, read, frame, page);
  };
  return true;
}

bool ObjectsReadFromDocument::is_picture_read_here(const librevenge::RVNGBinaryData& data) const {
  for (const PictureOnPage& read : pictures_) {
    // Sizes are compared first, so that std::equal does not read past the end of the shorter
    // picture.
    if (read.data.size() == data.size() && std::equal(read.data.getDataBuffer(), read.data.getDataBuffer() + data.size(),
                                                      data.getDataBuffer())) {
      return true;
    }
  }
  return false;
}

std::vector<ObjectsReadFromDocument::Placed> ObjectsReadFromDocument::items_for_page(std::size_t position,
                                                                                   const Box& page) const {
  std::vector<Placed> items;
  for (const TableOnPage& read : tables_) {
    if (read.page_position != position) continue;
    Table table = read.table;
    table.box = on_page(table.box, page);
    if (frame_is_absurd(table.box, page)) continue;
    const Item item = read_item(Item::Kind::table, read.chunk, table.box);
    items.push_back({read.behind, read.order, [table = std::move(table)](cairo_t* cr, PangoContext* text) { draw_table(cr, text, table); },
                     item});
  }
  for (const PictureOnPage& read : pictures_) {
    if (read.page_position != position) continue;
    const Box frame = on_page(read.frame, page);
    if (frame.empty() || frame_is_absurd(frame, page)) continue;
    Picture picture;
    picture.data = read.data;
    items.push_back({read.behind, read.order, [picture = std::move(picture), frame, page](cairo_t* cr, PangoContext*) {
                       draw_picture(cr, picture, frame, page);
                     }, read_item(Item::Kind::picture, read.chunk, frame)});
  }
  for (std::size_t i = 0; i < fills_.size(); ++i) {
    const ShapeFillOnPage& read = fills_[i];
    if (read.page_position != position || taken_[i]) continue;
    if (!(read.fill_read && read.fill) && !read.outline) continue;
    const Box frame = on_page(read.frame, page);
    if (frame.empty() || frame_is_absurd(frame, page)) continue;
    Item item = read_item(Item::Kind::shape, read.chunk, frame);
    if (read.fill_read) item.fill = read.fill;
    if (read.outline && !read.outline->empty() && read.outline->front().width > 0) {
      item.line = read.outline->front().colour;
      item.line_width = read.outline->front().width;
    }
    items.push_back({read.behind, read.order, [read, frame, page](cairo_t* cr, PangoContext*) {
                       fill_as_read(cr, read, frame, page);
                       draw_outline(cr, read, frame, page);
                     }, item});
  }
  std::stable_sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) { return a.order < b.order; });
  return items;
}

}  // namespace pubserver
