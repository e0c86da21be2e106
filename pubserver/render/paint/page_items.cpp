#include "page_items.h"

#include <cmath>
#include <memory>

#include "cairo_geometry.h"
#include "shape_painting.h"
#include "table_painting.h"
#include "text_painting.h"
#include "wordart_painting.h"

namespace pubserver {

namespace {

constexpr double pi = 3.14159265358979323846;

// A text box's lines, turned with the box: clockwise, the way libmspub turns the outline of
// the same box (its angle is the document's, which both formats count clockwise once read:
// Publisher 97-2000 stores it counter-clockwise and libmspub converts it).
void paint_text_box(DrawingDevice& device, const TextBox& object, const PositionedText& text) {
  Matrix turn;
  if (object.rotation_degrees != 0 && std::isfinite(object.rotation_degrees)) {
    const double cx = object.box.x + object.box.width / 2;
    const double cy = object.box.y + object.box.height / 2;
    turn = turn.translated(cx, cy).rotated(object.rotation_degrees * pi / 180.0).translated(-cx, -cy);
  }
  draw_text(device, text, turn);
}

// Draws one item as `laid_out` gives its text.
struct ItemPainter {
  DrawingDevice& device;
  PangoContext* text;
  const Box& page;
  const LaidOutItem& laid_out;

  void operator()(const std::monostate&) const {}
  void operator()(const StyledPath& shape) const {
    if (!shape.path.empty()) paint_path(device, shape.path, shape.style, shape.closed, page);
  }
  void operator()(const FramedImage& image) const { draw_picture(device, image.picture, image.frame, page); }
  void operator()(const Group& group) const {
    for (const Drawing& member : group.members) std::visit(*this, member);
  }
  void operator()(const TextBox& box) const {
    if (const auto* lines = std::get_if<PositionedText>(&laid_out)) paint_text_box(device, box, *lines);
  }
  void operator()(const Table& table) const {
    if (const auto* cells = std::get_if<LaidOutTable>(&laid_out)) draw_table(device, table, *cells);
  }
  void operator()(const WordArt& art) const { paint_wordart(device, text, art, page); }
};

}  // namespace

void paint_page_items(DrawingDevice& device, PangoContext* text, const std::vector<Item>& items, const Box& page,
                      LinkedStories& stories) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const LaidOutItem laid_out = lay_out_item(text, items, i, stories);
    std::visit(ItemPainter{device, text, page, laid_out}, items[i].drawing);
  }
}

}  // namespace pubserver
