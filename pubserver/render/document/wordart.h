#pragma once
// WordArt: text stretched to its frame, in a look of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "box.h"
#include "rgb.h"

namespace pubserver {

struct WordArt {
  uint32_t shape = 0;  // the Contents shape it belongs to
  std::string text;    // UTF-8, '\n' between lines
  std::string font;    // as the document names it
  // In points. The Escher reader measures it from the page's centre, as Publisher anchors
  // shapes; placed on its page, it counts from the page's top left corner, as every item's.
  Box frame;
  double rotation_degrees = 0;  // clockwise, about the frame's centre
  bool bold = false;
  bool italic = false;
  bool underline = false;
  enum class Align { centre, left, right };
  Align align = Align::centre;
  std::optional<Rgb> fill;  // nothing: the letters are not filled
  std::optional<Rgb> line;  // nothing: the letters have no outline
  double line_width = 0.75;
  // A soft halo in one colour around the letters, reaching `radius` points out from them.
  struct Glow {
    Rgb colour;
    double opacity = 1;
    double radius = 0;
  };
  std::optional<Glow> glow;
};

}  // namespace pubserver
