#pragma once
// How a shape is filled and stroked.

#include <librevenge/librevenge.h>

#include <optional>
#include <string>
#include <vector>

#include "rgb.h"

namespace pubserver {

struct GradientStop {
  double offset = 0;  // 0..1
  Rgb colour;
  double opacity = 1;
};

struct Gradient {
  // `rectangular` is Publisher's shading "from the centre" (and along a shape's outline): nested
  // rectangles from the centre point, where the first stop lies, out to the box's edges.
  enum class Kind { linear, axial, radial, rectangular };
  Kind kind = Kind::linear;
  double angle_degrees = 0;  // counter-clockwise; 0 runs from the top down
  double centre_x = 0.5;     // fractions of the shape's box, for radial and rectangular gradients
  double centre_y = 0.5;
  // A linear or axial gradient's angle taken in the box as if it were square, the bands then
  // stretched with the box: Publisher's shading "scaled with the shape" lies across a wide box
  // steeper than its angle says.
  bool angle_in_square = false;
  std::vector<GradientStop> stops;  // at least two, in offset order
};

// What Publisher cuts off each side of a picture before it stretches the rest over the
// picture's frame, as fractions of the picture's width or height; a negative fraction adds
// a margin instead.
struct PictureCrop {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const PictureCrop&) const = default;
};

// How much larger or smaller than the size its picture says it is a texture's tile is drawn.
struct TileScale {
  double x = 1;
  double y = 1;
  bool operator==(const TileScale&) const = default;
};

struct Picture {
  librevenge::RVNGBinaryData data;
  std::string mime_type;
  double rotation_degrees = 0;  // clockwise, as libmspub turns the outline it fills
  bool tiled = false;
  TileScale tile_scale;  // of a tiled picture
  // Publisher's recolouring: the picture shown in tints of this colour, its darkest parts in
  // the colour itself and its lightest in white.
  std::optional<Rgb> recolour;
  // Publisher's transparent colour: the picture's pixels of exactly this colour are not drawn.
  std::optional<Rgb> transparent_colour;
  double opacity = 1;  // Publisher's transparency of a picture, as the opacity left
  PictureCrop crop;
};

// A shape's shadow: its outline again, behind it, moved by the offset and filled (or, for a
// shape only stroked, stroked) in one colour.
struct Shadow {
  double offset_x = 0;  // points, rightwards
  double offset_y = 0;  // points, downwards
  Rgb colour;
  double opacity = 1;
  bool operator==(const Shadow&) const = default;
};

// An arrowhead at an end of a line, as Publisher numbers its kinds and sizes.
struct Arrowhead {
  enum class Kind { none, triangle, stealth, diamond, oval, open };
  Kind kind = Kind::none;
  int width = 1;   // 0 narrow, 1 medium, 2 wide
  int length = 1;  // 0 short, 1 medium, 2 long
  bool operator==(const Arrowhead&) const = default;
};

struct GraphicStyle {
  enum class Fill { none, solid, gradient, bitmap };
  Fill fill = Fill::none;
  Rgb fill_colour;
  double fill_opacity = 1;
  bool even_odd = false;
  Gradient gradient;
  Picture picture;

  bool stroke = false;
  Rgb stroke_colour;
  double stroke_opacity = 1;
  double stroke_width = 0;  // points; 0 draws the thinnest visible line
  std::vector<double> dashes;  // points, on/off; empty for a solid line

  std::optional<Shadow> shadow;

  // Of an open line: at the end its outline starts at, and at the one it ends at.
  Arrowhead start_arrow;
  Arrowhead end_arrow;
};

}  // namespace pubserver
