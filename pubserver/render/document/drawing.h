#pragma once
// What an item of a page draws, in one vocabulary whatever read it: a path (an outline with
// its fill and stroke), an image in its frame, a text box, a table, WordArt, or a group of
// these drawn one after another. Everything lies in points from the page's top left corner.
// The readers fill it in; paint/ draws it, with nothing left to ask of the file or of libmspub.

#include <array>
#include <variant>
#include <vector>

#include "box.h"
#include "graphic_style.h"
#include "rgb.h"
#include "table.h"
#include "text_flow.h"
#include "wordart.h"

namespace pubserver {

// An outline as straight and cubic pieces.
struct PathSegment {
  enum class Kind { move_to, line_to, curve_to, close };
  Kind kind = Kind::move_to;
  // move_to and line_to use the first point; curve_to two control points and its end.
  std::array<double, 6> points{};
};
using Path = std::vector<PathSegment>;

// An outline filled (when `closed`) and stroked in its style: a shape, a line, a shape
// filled with a picture or a texture. An empty outline draws nothing.
struct StyledPath {
  Path path;
  bool closed = true;  // false: an open line, only stroked whatever its style says of a fill
  GraphicStyle style;
};

// A picture stretched over its frame, as its crop, turn and opacity say.
struct FramedImage {
  Picture picture;
  Box frame;
};

// A text box: its text laid out inside its frame, less its padding.
struct TextBox {
  Box box;
  double padding_left = 0;
  double padding_right = 0;
  double padding_top = 0;
  double padding_bottom = 0;
  enum class VerticalAlign { top, middle, bottom };
  VerticalAlign vertical_align = VerticalAlign::top;
  double rotation_degrees = 0;  // clockwise, about the frame's centre
  // The text area split into columns side by side, the story running down each in turn.
  int columns = 1;
  double column_gap = 0;  // points between two columns
  TextFlow flow;
  // Where each U+FFFC of the story stood in `flow`, in order: an object set inline in the
  // text (the stand-in itself is left out).
  std::vector<TextPosition> object_places;
};

struct Drawing;

// Drawings of one object, drawn in order: a shape and the outline Publisher draws over it
// (its sides, each a path of its own), say. Text is laid out an item at a time: a text box or
// a table is an item of its own, never a group's member.
struct Group {
  std::vector<Drawing> members;
};

struct Drawing : std::variant<std::monostate, StyledPath, FramedImage, TextBox, Table, WordArt, Group> {
  using variant::variant;
};

// The path an item draws first: itself, or a group's first member when that is a path. The
// readers' corrections of a shape apply to it.
StyledPath* first_path(Drawing& drawing);
const StyledPath* first_path(const Drawing& drawing);

// `drawing`, and each member of a group in drawing order, depth first.
template <typename Visit>
void for_each_drawing(const Drawing& drawing, Visit&& visit) {
  if (const auto* group = std::get_if<Group>(&drawing)) {
    for (const Drawing& member : group->members) for_each_drawing(member, visit);
    return;
  }
  visit(drawing);
}

}  // namespace pubserver
