#include "objects_read_from_document.h"

#include <algorithm>

#include "render/document/frame_rules.h"
#include "render/paint/cairo_geometry.h"

namespace pubserver {

namespace {

// From the page's centre, as the readers measure, to the page's corner.
Box on_page(Box frame, const Box& page) {
  frame.x += page.width / 2;
  frame.y += page.height / 2;
  return frame;
}

void take_fill(const ShapeFillOnPage& read, GraphicStyle& style) {
  if (!read.fill_read) return;
  style.fill = read.fill ? GraphicStyle::Fill::solid : GraphicStyle::Fill::none;
  if (read.fill) {
    style.fill_colour = *read.fill;
    style.fill_opacity = 1;
  }
}

GraphicStyle solid_fill(const Rgb& colour) {
  GraphicStyle style;
  style.fill = GraphicStyle::Fill::solid;
  style.fill_colour = colour;
  return style;
}

GraphicStyle stroke_of(const ShapeLine98& side) {
  GraphicStyle style;
  style.stroke = true;
  style.stroke_colour = side.colour;
  style.stroke_width = side.width;
  return style;
}

// Publisher draws an outline inside its frame: an oval's one line, or a rectangle's sides each
// on its own, as libmspub places the sides it reads (left, right, top, bottom, end to end).
void add_outline(const ShapeFillOnPage& read, const Box& frame, std::vector<StyledPath>& paths) {
  if (!read.outline) return;
  const std::vector<ShapeLine98>& sides = *read.outline;
  if (read.oval) {
    if (sides.empty() || sides[0].width <= 0) return;
    const double width = sides[0].width;
    const Box inside{frame.x + width / 2, frame.y + width / 2, frame.width - width, frame.height - width};
    if (inside.empty()) {
      // Thicker than the oval: all line.
      paths.push_back({oval_path(frame), true, solid_fill(sides[0].colour)});
      return;
    }
    paths.push_back({oval_path(inside), false, stroke_of(sides[0])});
    return;
  }
  if (sides.size() != 4) return;
  const ShapeLine98& left = sides[0];
  const ShapeLine98& top = sides[1];
  const ShapeLine98& right = sides[2];
  const ShapeLine98& bottom = sides[3];
  auto line = [&](const ShapeLine98& side, double x0, double y0, double x1, double y1) {
    if (side.width <= 0) return;
    paths.push_back({line_path(x0, y0, x1, y1), false, stroke_of(side)});
  };
  line(left, frame.x + left.width / 2, frame.bottom(), frame.x + left.width / 2, frame.y);
  line(right, frame.right() - right.width / 2, frame.y, frame.right() - right.width / 2, frame.bottom());
  line(top, frame.x, frame.y + top.width / 2, frame.right(), frame.y + top.width / 2);
  line(bottom, frame.right(), frame.bottom() - bottom.width / 2, frame.x, frame.bottom() - bottom.width / 2);
}

// The shape as read, on its frame on the page, as paths: its fill when `with_fill` and read,
// then its outline.
std::vector<StyledPath> read_shape(const ShapeFillOnPage& read, const Box& frame, bool with_fill) {
  std::vector<StyledPath> paths;
  if (with_fill && read.fill_read && read.fill) {
    paths.push_back({read.oval ? oval_path(frame) : rectangle_path(frame), true, solid_fill(*read.fill)});
  }
  add_outline(read, frame, paths);
  return paths;
}

Item read_item(uint16_t chunk, const Box& frame) {
  Item item;
  item.identity = Identity::chunk(chunk);
  item.read_by = ReadBy::contents;
  item.frame = frame;
  return item;
}

}  // namespace

const ShapeFillOnPage* ObjectsReadFromDocument::shape_read(uint16_t chunk) const {
  const auto found = std::find_if(fills_.begin(), fills_.end(), [&](const ShapeFillOnPage& read) { return read.chunk == chunk; });
  return found == fills_.end() ? nullptr : &*found;
}

bool ObjectsReadFromDocument::correct_part(const ShapeFillOnPage& read, bool first_part, const Box& page,
                                           StyledPath& part, std::vector<StyledPath>& drawn_after) {
  GraphicStyle& style = part.style;
  // libmspub fills a shape in one call and strokes it in the next ones, with no fill.
  const bool libmspubs_fill = part.closed && style.fill != GraphicStyle::Fill::none;
  if (!read.outline) {
    if (part.closed) take_fill(read, style);
    return true;
  }
  if (!first_part) {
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
    drawn_after = read_shape(read, frame, false);
    return true;
  }
  // libmspub did not fill the shape: the fill read is drawn with the outline, in place of the stroke.
  style.fill = GraphicStyle::Fill::none;
  style.stroke = false;
  drawn_after = read_shape(read, frame, true);
  return true;
}

std::vector<ObjectsReadFromDocument::Placed> ObjectsReadFromDocument::items_for_page(
    uint32_t page_id, const Box& page, const std::set<uint16_t>& drawn) const {
  std::vector<Placed> items;
  for (const TableOnPage& read : tables_) {
    if (read.page != page_id) continue;
    Table table = read.table;
    table.box = on_page(table.box, page);
    if (frame_is_absurd(table.box, page)) continue;
    Item item = read_item(read.chunk, table.box);
    item.drawing = std::move(table);
    items.push_back({read.behind, read.order, std::move(item)});
  }
  for (const PictureOnPage& read : pictures_) {
    if (read.page != page_id) continue;
    const Box frame = on_page(read.frame, page);
    if (frame.empty() || frame_is_absurd(frame, page)) continue;
    Item item = read_item(read.chunk, frame);
    FramedImage picture;
    picture.picture.data = read.data;
    picture.frame = frame;
    item.drawing = std::move(picture);
    items.push_back({read.behind, read.order, std::move(item)});
  }
  for (const ShapeFillOnPage& read : fills_) {
    if (read.page != page_id || drawn.count(read.chunk)) continue;
    if (!(read.fill_read && read.fill) && !read.outline) continue;
    const Box frame = on_page(read.frame, page);
    if (frame.empty() || frame_is_absurd(frame, page)) continue;
    Item item = read_item(read.chunk, frame);
    std::vector<StyledPath> paths = read_shape(read, frame, true);
    if (paths.size() == 1) {
      item.drawing = std::move(paths.front());
    } else {
      Group group;
      for (StyledPath& path : paths) group.members.emplace_back(std::move(path));
      item.drawing = std::move(group);
    }
    items.push_back({read.behind, read.order, std::move(item)});
  }
  std::stable_sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) { return a.order < b.order; });
  return items;
}

}  // namespace pubserver
