#include "page_layout.h"

#include <cmath>
#include <variant>

namespace pubserver {

namespace {

// What text in a box must keep clear of: the frames in front of the box that overlap it, with
// a margin, in the text area's own coordinates. A frame that covers the whole text area
// leaves no room to wrap into; it is left to cover the text, as it does in Publisher.
std::vector<Box> wrap_obstacles(const Box& area, const std::vector<Box>& in_front) {
  constexpr double gap = 4;  // points kept between text and what it wraps around
  std::vector<Box> keep_clear;
  for (const Box& frame : in_front) {
    const Box near{frame.x - gap, frame.y - gap, frame.width + 2 * gap, frame.height + 2 * gap};
    const bool overlaps = near.x < area.right() && near.right() > area.x && near.y < area.bottom() && near.bottom() > area.y;
    const bool covers = near.x <= area.x && near.right() >= area.right() && near.y <= area.y && near.bottom() >= area.bottom();
    if (overlaps && !covers) keep_clear.push_back({near.x - area.x, near.y - area.y, near.width, near.height});
  }
  return keep_clear;
}

// Nothing when the box shows nothing of its story.
std::optional<PositionedText> lay_out_text_box(PangoContext* text, const TextBox& object, const std::vector<Box>& in_front,
                                               LinkedStories& stories) {
  const LinkedStories::Portion portion = stories.portion_for(object.flow);
  if (portion.flow.empty()) return std::nullopt;

  const double width = object.box.width - object.padding_left - object.padding_right;
  const double height = object.box.height - object.padding_top - object.padding_bottom;
  // A turned box's text is set upright, as if nothing lay in front of it.
  const bool rotated = object.rotation_degrees != 0 && std::isfinite(object.rotation_degrees);
  LaidOutText laid_out =
      lay_out_text(text, portion.flow, width,
                   rotated ? std::vector<Box>{}
                           : wrap_obstacles(Box{object.box.x + object.padding_left, object.box.y + object.padding_top,
                                                width, height},
                                            in_front));
  double offset = 0;
  if (laid_out.height < height) {
    if (object.vertical_align == TextBox::VerticalAlign::middle) offset = (height - laid_out.height) / 2;
    if (object.vertical_align == TextBox::VerticalAlign::bottom) offset = height - laid_out.height;
  }
  PositionedText placed = position_text(std::move(laid_out), object.box.x + object.padding_left,
                                        object.box.y + object.padding_top + offset, object.box.bottom());
  stories.record(portion, placed.overflow);
  return placed;
}

}  // namespace

LaidOutItem lay_out_item(PangoContext* text, const std::vector<Item>& items, std::size_t index, LinkedStories& stories) {
  const Drawing& drawing = items[index].drawing;
  if (const auto* box = std::get_if<TextBox>(&drawing)) {
    // Text wraps around what lies in front of its box.
    std::vector<Box> in_front;
    for (std::size_t j = index + 1; j < items.size(); ++j) {
      if (items[j].keeps_text_clear) in_front.push_back(*items[j].keeps_text_clear);
    }
    if (auto placed = lay_out_text_box(text, *box, in_front, stories)) return std::move(*placed);
  } else if (const auto* table = std::get_if<Table>(&drawing)) {
    return lay_out_table(text, *table);
  }
  return std::monostate{};
}

}  // namespace pubserver
