// Naming libmspub's objects by the frames they fill: its calls carry no id.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "page_assembly.h"

namespace pubserver {

namespace {

// Lines wider than this are not told from a neighbour's frame by their width.
constexpr double max_line_allowance = 20;

// Where libmspub draws a shape read from the Escher stream: around its frame (measured from
// the page's centre) turned about the frame's centre.
Box drawn_frame(const TopLevelShape& shape, const Box& page) {
  const Box& frame = shape.frame;
  const double centre_x = frame.x + frame.width / 2 + page.width / 2;
  const double centre_y = frame.y + frame.height / 2 + page.height / 2;
  const double turn = shape.rotation_degrees * std::numbers::pi / 180;
  const double width = std::abs(frame.width * std::cos(turn)) + std::abs(frame.height * std::sin(turn));
  const double height = std::abs(frame.width * std::sin(turn)) + std::abs(frame.height * std::cos(turn));
  return Box{centre_x - width / 2, centre_y - height / 2, width, height};
}

// libmspub strokes a rectangle whose sides differ one side at a time, each from one corner
// to the next, moved inside by half its width: never outside, so that the side shared by two
// frames side by side belongs to one of them.
bool runs_along_a_side(const Box& drawn, const Box& frame) {
  constexpr double rounding = 0.01;
  constexpr double tolerance = 1;
  const auto near = [](double a, double b) { return std::abs(a - b) <= tolerance; };
  const bool inside = drawn.x >= frame.x - rounding && drawn.right() <= frame.right() + rounding &&
                      drawn.y >= frame.y - rounding && drawn.bottom() <= frame.bottom() + rounding;
  const bool across = drawn.height <= tolerance && near(drawn.x, frame.x) && near(drawn.right(), frame.right());
  const bool down = drawn.width <= tolerance && near(drawn.y, frame.y) && near(drawn.bottom(), frame.bottom());
  return inside && (across || down);
}

// Where an object of libmspub's draws: around all of its parts (a shape's fill and its text,
// a group's members), with the widest of their lines.
struct DrawnExtent {
  Box box;
  double widest_line = 0;
  bool one_line = false;  // a single open line
};

// The widest line a drawing strokes, in points.
double widest_stroke(const Drawing& drawing) {
  double widest = 0;
  for_each_drawing(drawing, [&](const Drawing& part) {
    if (const auto* path = std::get_if<StyledPath>(&part); path && path->style.stroke) {
      widest = std::max(widest, path->style.stroke_width);
    }
  });
  return widest;
}

std::optional<DrawnExtent> drawn_extent(const std::vector<Item>& items, std::size_t first, std::size_t last) {
  std::optional<DrawnExtent> drawn;
  for (std::size_t i = first; i < last; ++i) {
    const std::optional<Box>& frame = items[i].frame;
    if (!frame) continue;
    if (!drawn) {
      drawn = DrawnExtent{*frame};
      continue;
    }
    const double left = std::min(drawn->box.x, frame->x), top = std::min(drawn->box.y, frame->y);
    const double right = std::max(drawn->box.right(), frame->right());
    const double bottom = std::max(drawn->box.bottom(), frame->bottom());
    drawn->box = Box{left, top, right - left, bottom - top};
  }
  if (!drawn) return drawn;
  for (std::size_t i = first; i < last; ++i)
    drawn->widest_line = std::max(drawn->widest_line, widest_stroke(items[i].drawing));
  const auto* path = std::get_if<StyledPath>(&items[first].drawing);
  drawn->one_line = first + 1 == last && path && !path->closed;
  return drawn;
}

// Whether what an object draws is the shape on `frame`: it fills the frame, its line lying up
// to half its width off it, or it is one line along a side of it.
bool is_part_of(const DrawnExtent& drawn, const Box& frame) {
  const double tolerance = 1 + std::min(drawn.widest_line, max_line_allowance) / 2;
  const auto near = [&](double a, double b) { return std::abs(a - b) <= tolerance; };
  if (near(frame.x, drawn.box.x) && near(frame.y, drawn.box.y) && near(frame.right(), drawn.box.right()) &&
      near(frame.bottom(), drawn.box.bottom())) {
    return true;
  }
  return drawn.one_line && runs_along_a_side(drawn.box, frame);
}

// A group's members as libmspub draws them, one after another: a group among them in its
// members' place.
void leaf_members(const TopLevelShape& group, std::vector<const TopLevelShape*>& out) {
  for (const TopLevelShape& member : group.members) {
    if (member.members.empty()) {
      out.push_back(&member);
    } else {
      leaf_members(member, out);
    }
  }
}

// Names the parts of an object named by a group by the group's members they draw.
void name_members(PageInAssembly& page, std::size_t first, const TopLevelShape& group, const ReadBeside& read) {
  std::vector<Item>& items = page.items;
  std::vector<const TopLevelShape*> members;
  leaf_members(group, members);
  std::set<uint32_t> named;
  std::size_t next = 0;
  for (std::size_t i = first; i < items.size(); ++i) {
    const std::optional<DrawnExtent> part = drawn_extent(items, i, i + 1);
    if (!part) continue;
    const auto fits = [&](const TopLevelShape* member) { return is_part_of(*part, drawn_frame(*member, page.page)); };
    std::optional<std::size_t> found;
    for (std::size_t m = next; m < members.size() && !found; ++m) {
      if (fits(members[m])) found = m;
    }
    if (!found && next > 0 && fits(members[next - 1])) found = next - 1;
    if (!found) continue;
    items[i].identity = Identity{read.name_kind, members[*found]->shape};
    items[i].shape_type = members[*found]->shape_type;
    named.insert(members[*found]->shape);
    next = *found + 1;
  }
  if (read.name_kind != Identity::Kind::chunk) return;
  for (const uint32_t member : named) mend_shape_read(page, first, static_cast<uint16_t>(member), read);
}

}  // namespace

void name_object(PageInAssembly& page, std::size_t first, const ReadBeside& read) {
  std::vector<Item>& items = page.items;
  if (first >= items.size()) return;
  const std::optional<DrawnExtent> drawn = drawn_extent(items, first, items.size());
  if (!drawn) return;
  if (const std::vector<TopLevelShape>* backgrounds = read_for_page(read.backgrounds, page.identity);
      backgrounds && page.next_shape == 0 && page.next_background < backgrounds->size() &&
      is_part_of(*drawn, page.page)) {
    const TopLevelShape& background = (*backgrounds)[page.next_background++];
    for (std::size_t i = first; i < items.size(); ++i) {
      items[i].identity = Identity{read.name_kind, background.shape};
      items[i].shape_type = background.shape_type;
    }
    mend_object(page, first, background, read);
    return;
  }
  const std::vector<TopLevelShape>* order = read_for_page(read.shape_order, page.identity);
  if (!order) return;
  const auto fits = [&](const TopLevelShape& shape) { return is_part_of(*drawn, drawn_frame(shape, page.page)); };
  const auto name = [&](const TopLevelShape& shape) {
    for (std::size_t i = first; i < items.size(); ++i) {
      items[i].identity = Identity{read.name_kind, shape.shape};
      items[i].shape_type = shape.shape_type;
    }
    if (!shape.description.empty()) items[first].alternative_text = shape.description;
    if (!shape.members.empty()) name_members(page, first, shape, read);
    mend_object(page, first, shape, read);
  };
  const std::vector<TopLevelShape>& shapes = *order;
  for (std::size_t k = page.next_shape; k < shapes.size(); ++k) {
    if (!fits(shapes[k])) continue;
    page.next_shape = k + 1;
    name(shapes[k]);
    return;
  }
  // libmspub draws some shapes in parts of their own: a fill, then its strokes, or one line a
  // side.
  if (page.next_shape > 0 && fits(shapes[page.next_shape - 1])) name(shapes[page.next_shape - 1]);
}

}  // namespace pubserver
