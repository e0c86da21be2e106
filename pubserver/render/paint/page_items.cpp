#include "page_items.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "cairo_device.h"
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

// The element an item is tagged as, as Publisher tags its objects: a text box's story an
// article of one section (its paragraphs inside), a picture or WordArt a figure, a table
// itself (table_painting); a shape is decoration unless it leads somewhere or says what it
// shows. Empty: drawn as an artifact.
std::string element_of(const Item& item, bool has_links) {
  if (std::holds_alternative<TextBox>(item.drawing)) return "Art";
  if (std::holds_alternative<Table>(item.drawing)) return "";
  if (std::holds_alternative<FramedImage>(item.drawing) || std::holds_alternative<WordArt>(item.drawing)) {
    return "Figure";
  }
  if (std::holds_alternative<std::monostate>(item.drawing)) return "";
  return has_links || !item.alternative_text.empty() ? "Figure" : "";
}

std::string figure_attributes(const Item& item) {
  if (!item.alternative_text.empty()) return "alt=" + tag_attribute_string(item.alternative_text);
  if (const auto* art = std::get_if<WordArt>(&item.drawing)) return "alt=" + tag_attribute_string(art->text);
  return "";
}

bool carries_links(const Item& item, const std::vector<Link>& links) {
  if (item.identity.kind == Identity::Kind::unnamed) return false;
  return std::any_of(links.begin(), links.end(), [&](const Link& link) { return link.identity == item.identity; });
}

}  // namespace

void paint_page_items(DrawingDevice& device, PangoContext* text, const std::vector<Item>& items, const Box& page,
                      LinkedStories& stories, const std::vector<Link>& links) {
  std::vector<bool> linked(links.size(), false);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    const LaidOutItem laid_out = lay_out_item(text, items, i, stories);
    // An object's links lie over its first item, inside that item's element as in
    // Publisher's PDFs.
    bool has_links = carries_links(item, links);
    for (std::size_t before = 0; has_links && before < i; ++before) {
      if (items[before].identity == item.identity) has_links = false;
    }
    const std::string element = element_of(item, has_links);
    if (element.empty()) {
      if (std::holds_alternative<Table>(item.drawing)) {
        std::visit(ItemPainter{device, text, page, laid_out}, item.drawing);
      } else {
        device.begin_artifact();
        std::visit(ItemPainter{device, text, page, laid_out}, item.drawing);
        device.end_artifact();
      }
    } else {
      device.begin_structure(element, element == "Figure" ? figure_attributes(item) : "");
      if (element == "Art") device.begin_structure("Sect", "");
      std::visit(ItemPainter{device, text, page, laid_out}, item.drawing);
      if (element == "Art") device.end_structure();
    }
    if (has_links) {
      for (std::size_t l = 0; l < links.size(); ++l) {
        if (linked[l] || !(links[l].identity == item.identity)) continue;
        device.link(links[l].area, UriTarget{links[l].uri});
        linked[l] = true;
      }
    }
    if (!element.empty()) device.end_structure();
  }
  // A link whose object drew nothing here still leads where it did, in an element of its own.
  for (std::size_t l = 0; l < links.size(); ++l) {
    if (linked[l]) continue;
    device.begin_structure("Figure", "");
    device.link(links[l].area, UriTarget{links[l].uri});
    device.end_structure();
  }
}

}  // namespace pubserver
