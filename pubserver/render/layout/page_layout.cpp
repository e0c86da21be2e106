#include "page_layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <variant>

namespace pubserver {

namespace {

// A frame in front of a text box, and how far wrapping text keeps from it.
struct Obstacle {
  Box frame;
  WrapDistances distances;
};

// Publisher leaves a box's text alone where a frame in front merely touches the box or
// reaches this far into it (boxes laid edge to edge, a few points over).
constexpr double least_overlap = 4.5;

// What text in a box must keep clear of: the frames in front of the box that overlap it, with
// their distances, in the text area's own coordinates. A frame that covers the whole text area
// leaves no room to wrap into; it is left to cover the text, as it does in Publisher.
std::vector<Box> wrap_obstacles(const Box& area, const std::vector<Obstacle>& in_front) {
  std::vector<Box> keep_clear;
  for (const auto& [frame, distances] : in_front) {
    const double across = std::min(frame.right(), area.right()) - std::max(frame.x, area.x);
    const double down = std::min(frame.bottom(), area.bottom()) - std::max(frame.y, area.y);
    if (!(across > least_overlap && down > least_overlap)) continue;
    const Box near{frame.x - distances.left, frame.y - distances.top, frame.width + distances.left + distances.right,
                   frame.height + distances.top + distances.bottom};
    const bool covers = near.x <= area.x && near.right() >= area.right() && near.y <= area.y && near.bottom() >= area.bottom();
    if (!covers) keep_clear.push_back({near.x - area.x, near.y - area.y, near.width, near.height});
  }
  return keep_clear;
}

// Where `inner`, a place in a flow that begins at `start` of a longer one, lies in the longer
// one: only the first paragraph of a tail is cut.
TextPosition within(TextPosition start, TextPosition inner) {
  TextPosition outer{start.paragraph + inner.paragraph, inner.byte};
  if (inner.paragraph == 0) outer.byte += start.byte;
  return outer;
}

// Appends `column`'s lines to `placed`, its paragraphs (and the layouts its lines point into)
// moved along; `index` is the column's place among several, nothing for a box of one.
void append_column(PositionedText& placed, PositionedText column, std::optional<int> index) {
  const size_t first = placed.text.paragraphs.size();
  for (PlacedParagraph& paragraph : column.text.paragraphs) placed.text.paragraphs.push_back(std::move(paragraph));
  for (PositionedLine line : column.lines) {
    line.paragraph += first;
    line.column = index;
    placed.lines.push_back(line);
  }
  placed.text.height = std::max(placed.text.height, column.text.height);
}

// Nothing when the box shows nothing of its story. A box of several columns sets its story
// down the first column, then on down the next from where the one before it stopped; only
// what the last column cannot hold is overflow.
std::optional<PositionedText> lay_out_text_box(PangoContext* text, const TextBox& object, const std::optional<StoryPlace>& place,
                                               const std::vector<Obstacle>& in_front, LinkedStories& stories) {
  const LinkedStories::Portion portion = stories.portion_for(object.flow, place);
  if (portion.flow.empty()) return std::nullopt;

  const double width = object.box.width - object.padding_left - object.padding_right;
  const double height = object.box.height - object.padding_top - object.padding_bottom;
  const double left = object.box.x + object.padding_left;
  const double top = object.box.y + object.padding_top;
  int columns = std::max(1, object.columns);
  const double gap = std::max(0.0, object.column_gap);
  double column_width = (width - (columns - 1) * gap) / columns;
  // Columns too narrow for a letter are one column, as if the box had asked for none.
  if (columns > 1 && !(column_width >= 1)) {
    columns = 1;
    column_width = width;
  }
  // A turned box's text is set upright, as if nothing lay in front of it.
  const bool rotated = object.rotation_degrees != 0 && std::isfinite(object.rotation_degrees);

  PositionedText placed;
  TextFlow rest = portion.flow;
  TextPosition rest_start;  // where `rest` begins in the portion
  for (int column = 0; column < columns; ++column) {
    const double x = left + column * (column_width + gap);
    LaidOutText laid_out =
        lay_out_text(text, rest, column_width,
                     rotated ? std::vector<Box>{} : wrap_obstacles(Box{x, top, column_width, height}, in_front));
    double offset = 0;
    // A box of one column aligns its text; columns are filled from the top.
    if (columns == 1 && laid_out.height < height) {
      if (object.vertical_align == TextBox::VerticalAlign::middle) offset = (height - laid_out.height) / 2;
      if (object.vertical_align == TextBox::VerticalAlign::bottom) offset = height - laid_out.height;
    }
    PositionedText shown = position_text(std::move(laid_out), x, top + offset, object.box.bottom());
    const std::optional<TextPosition> stopped = shown.overflow;
    append_column(placed, std::move(shown), columns > 1 ? std::optional<int>(column) : std::nullopt);
    if (!stopped) {
      placed.overflow.reset();
      break;
    }
    rest_start = within(rest_start, *stopped);
    placed.overflow = rest_start;
    if (column + 1 < columns) rest = portion.flow.tail_from(rest_start);
  }
  stories.record(portion, placed.overflow);
  return placed;
}

}  // namespace

LaidOutItem lay_out_item(PangoContext* text, const std::vector<Item>& items, std::size_t index, LinkedStories& stories) {
  const Drawing& drawing = items[index].drawing;
  if (const auto* box = std::get_if<TextBox>(&drawing)) {
    // Text wraps around what lies in front of its box.
    std::vector<Obstacle> in_front;
    for (std::size_t j = index + 1; j < items.size(); ++j) {
      if (items[j].keeps_text_clear) in_front.push_back({*items[j].keeps_text_clear, items[j].wrap_distances});
    }
    if (auto placed = lay_out_text_box(text, *box, items[index].story, in_front, stories)) return std::move(*placed);
  } else if (const auto* table = std::get_if<Table>(&drawing)) {
    return lay_out_table(text, *table);
  }
  return std::monostate{};
}

void plan_linked_stories(const Document& document, PangoContext* text, LinkedStories& stories) {
  struct ChainBox {
    StoryPlace place;
    const std::vector<Item>* items = nullptr;
    std::size_t index = 0;
  };
  std::map<uint32_t, std::vector<ChainBox>> chains;
  for (const Page& page : document.pages) {
    if (!page.written || !page.items_drawn) continue;
    for (std::size_t i = 0; i < page.items.size(); ++i) {
      const Item& item = page.items[i];
      if (item.story && std::holds_alternative<TextBox>(item.drawing)) chains[item.story->story].push_back({*item.story, &page.items, i});
    }
  }
  for (auto& [story, boxes] : chains) {
    if (boxes.size() < 2) continue;
    // A chain drawn in its own order is followed as it is drawn, at no cost of its own.
    const auto in_chain_order = [](const ChainBox& a, const ChainBox& b) { return a.place.box < b.place.box; };
    if (std::is_sorted(boxes.begin(), boxes.end(), in_chain_order)) {
      stories.follow_in_drawing_order(story);
      continue;
    }
    std::stable_sort(boxes.begin(), boxes.end(), in_chain_order);
    // The chain followed box by box in its order: each box laid out from where the one
    // before it stopped, until a box holds the rest.
    std::optional<TextPosition> start = TextPosition{};
    for (const ChainBox& box : boxes) {
      stories.plan(box.place, start);
      if (!start) continue;
      LinkedStories chain;
      chain.plan(box.place, start);
      const LaidOutItem laid_out = lay_out_item(text, *box.items, box.index, chain);
      const auto* shown = std::get_if<PositionedText>(&laid_out);
      start = shown && shown->overflow ? std::optional<TextPosition>(within(*start, *shown->overflow)) : std::nullopt;
    }
  }
}

}  // namespace pubserver
