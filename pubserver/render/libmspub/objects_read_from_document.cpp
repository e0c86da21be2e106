#include "objects_read_from_document.h"

#include <algorithm>

#include "render/document/frame_rules.h"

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

// The shape as read, on its frame on the page: its fill when `with_fill` and read, its outline.
ReadShape read_shape(const ShapeFillOnPage& read, const Box& frame, bool with_fill) {
  ReadShape shape;
  shape.oval = read.oval;
  shape.frame = frame;
  if (with_fill && read.fill_read) shape.fill = read.fill;
  if (read.outline) {
    std::vector<OutlineSide> sides;
    for (const ShapeLine98& side : *read.outline) sides.push_back({side.width, side.colour});
    shape.outline = std::move(sides);
  }
  return shape;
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

void describe_read_shape(Item& item, const ReadShape& shape) {
  if (shape.fill) item.fill = shape.fill;
  if (shape.outline && !shape.outline->empty() && shape.outline->front().width > 0) {
    item.line = shape.outline->front().colour;
    item.line_width = shape.outline->front().width;
  }
}

const ShapeFillOnPage* ObjectsReadFromDocument::shape_read(uint16_t chunk) const {
  const auto found = std::find_if(fills_.begin(), fills_.end(), [&](const ShapeFillOnPage& read) { return read.chunk == chunk; });
  return found == fills_.end() ? nullptr : &*found;
}

bool ObjectsReadFromDocument::correct_part(const ShapeFillOnPage& read, bool first_part, const Box& page,
                                           StyledPath& part, std::optional<ReadShape>& drawn_after) {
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
    Item item = read_item(Item::Kind::table, read.chunk, table.box);
    item.drawing = std::move(table);
    items.push_back({read.behind, read.order, std::move(item)});
  }
  for (const PictureOnPage& read : pictures_) {
    if (read.page != page_id) continue;
    const Box frame = on_page(read.frame, page);
    if (frame.empty() || frame_is_absurd(frame, page)) continue;
    Item item = read_item(Item::Kind::picture, read.chunk, frame);
    FramedPicture picture;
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
    Item item = read_item(Item::Kind::shape, read.chunk, frame);
    ReadShape shape = read_shape(read, frame, true);
    describe_read_shape(item, shape);
    item.drawing = std::move(shape);
    items.push_back({read.behind, read.order, std::move(item)});
  }
  std::stable_sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) { return a.order < b.order; });
  return items;
}

}  // namespace pubserver
