#pragma once
// What an item of a page draws, as the painter needs it: a shape's outline and style, a shape
// drawn as our readers read it, a picture in its frame, a text box, a table or WordArt. The
// readers fill it in; paint/ draws it, with nothing left to ask of the file or of libmspub.

#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "box.h"
#include "graphic_style.h"
#include "rgb.h"
#include "table.h"
#include "text_flow.h"
#include "wordart.h"

namespace pubserver {

// An outline in points from the page's top left corner, as straight and cubic pieces.
struct PathSegment {
  enum class Kind { move_to, line_to, curve_to, close };
  Kind kind = Kind::move_to;
  // move_to and line_to use the first point; curve_to two control points and its end.
  std::array<double, 6> points{};
};
using Path = std::vector<PathSegment>;

// A shape as libmspub gives it: its outline, filled (`closed`) or only stroked, in its style.
struct StyledPath {
  Path path;
  bool has_path = false;  // false: libmspub's geometry gave no outline, and nothing is drawn
  bool closed = true;
  GraphicStyle style;
};

// One side of an outline, drawn inside the shape's frame.
struct OutlineSide {
  double width = 0;  // points; 0: no line on this side
  Rgb colour;
};

// A rectangle or an oval drawn as our readers read it: its fill, then its outline inside
// its frame (an oval's one line; a rectangle's left, top, right and bottom sides).
struct ReadShape {
  bool oval = false;
  Box frame;
  std::optional<Rgb> fill;  // nothing: not filled here
  std::optional<std::vector<OutlineSide>> outline;  // nothing: no outline drawn here
};

// A shape libmspub gives, and what our readers read of it drawn after it (its outline, in
// place of libmspub's strokes of it).
struct ShapeDrawing {
  StyledPath shape;
  std::optional<ReadShape> drawn_after;
};

struct FramedPicture {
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

using Drawing = std::variant<std::monostate, ShapeDrawing, ReadShape, FramedPicture, TextBox, Table, WordArt>;

}  // namespace pubserver
