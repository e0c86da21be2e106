#include "objects_read_from_document.h"

#include <algorithm>
#include <cmath>

#include "shape_painting.h"
#include "table_layout.h"

namespace pubserver {

namespace {

constexpr double pi = 3.14159265358979323846;

// From the page's centre, as the readers measure, to the page's corner.
Box on_page(Box frame, const Box& page) {
  frame.x += page.width / 2;
  frame.y += page.height / 2;
  return frame;
}

}  // namespace

void ObjectsReadFromDocument::set_fills(std::vector<ShapeFillOnPage> fills) {
  fills_ = std::move(fills);
  fill_taken_.assign(fills_.size(), false);
}

void ObjectsReadFromDocument::take_fill(std::size_t position, const Box& page, const std::optional<Box>& drawn,
                                        GraphicStyle& style) {
  if (!drawn) return;
  // libmspub draws a shape's fill on its frame; its line may be drawn a little inside.
  constexpr double tolerance = 1;
  auto near = [](double a, double b) { return std::abs(a - b) <= tolerance; };
  std::optional<std::size_t> match;
  for (std::size_t i = 0; i < fills_.size(); ++i) {
    if (fills_[i].page_position != position) continue;
    const Box frame = on_page(fills_[i].frame, page);
    if (!near(frame.x, drawn->x) || !near(frame.y, drawn->y) || !near(frame.right(), drawn->right()) ||
        !near(frame.bottom(), drawn->bottom())) {
      continue;
    }
    // Two shapes on one frame: which one libmspub is drawing is not known.
    if (match) return;
    match = i;
  }
  if (!match) return;
  fill_taken_[*match] = true;
  const ShapeFillOnPage& read = fills_[*match];
  style.fill = read.fill ? GraphicStyle::Fill::solid : GraphicStyle::Fill::none;
  if (read.fill) {
    style.fill_colour = *read.fill;
    style.fill_opacity = 1;
  }
}

bool ObjectsReadFromDocument::is_picture_read_here(const librevenge::RVNGBinaryData& data) const {
  for (const PictureOnPage& read : pictures_) {
    if (read.data.size() == data.size() && std::equal(read.data.getDataBuffer(), read.data.getDataBuffer() + data.size(),
                                                      data.getDataBuffer())) {
      return true;
    }
  }
  return false;
}

std::vector<ObjectsReadFromDocument::Item> ObjectsReadFromDocument::items_for_page(std::size_t position,
                                                                                 const Box& page) const {
  std::vector<Item> items;
  for (const TableOnPage& read : tables_) {
    if (read.page_position != position) continue;
    Table table = read.table;
    table.box = on_page(table.box, page);
    if (frame_is_absurd(table.box, page)) continue;
    items.push_back({read.behind, read.order, [table = std::move(table)](cairo_t* cr, PangoContext* text) { draw_table(cr, text, table); }});
  }
  for (const PictureOnPage& read : pictures_) {
    if (read.page_position != position) continue;
    const Box frame = on_page(read.frame, page);
    if (frame.empty() || frame_is_absurd(frame, page)) continue;
    Picture picture;
    picture.data = read.data;
    items.push_back({read.behind, read.order, [picture = std::move(picture), frame, page](cairo_t* cr, PangoContext*) {
                       draw_picture(cr, picture, frame, page);
                     }});
  }
  for (std::size_t i = 0; i < fills_.size(); ++i) {
    const ShapeFillOnPage& read = fills_[i];
    if (read.page_position != position || fill_taken_[i] || !read.fill) continue;
    const Box frame = on_page(read.frame, page);
    if (frame.empty() || frame_is_absurd(frame, page)) continue;
    GraphicStyle style;
    style.fill = GraphicStyle::Fill::solid;
    style.fill_colour = *read.fill;
    const bool oval = read.oval;
    items.push_back({read.behind, read.order, [frame, style, oval, page](cairo_t* cr, PangoContext*) {
                       if (oval) {
                         cairo_save(cr);
                         cairo_translate(cr, frame.x + frame.width / 2, frame.y + frame.height / 2);
                         cairo_scale(cr, frame.width / 2, frame.height / 2);
                         cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
                         cairo_restore(cr);
                       } else {
                         cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
                       }
                       paint_current_path(cr, style, true, page);
                     }});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.order < b.order; });
  return items;
}

}  // namespace pubserver
