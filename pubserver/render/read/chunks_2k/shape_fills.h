#pragma once
// The fills and outlines of rectangles and ovals in Publisher 98 documents, which libmspub
// misreads.
//
// libmspub reads a shape's fill colour and kind 2 bytes past where Publisher 98 keeps them
// (where Publisher 2000 keeps them): the kind it reads is in fact the width of the shape's
// line, so a shape with a 2-point line comes out filled black and a filled shape empty.
// Read here from the shape chunks of the "Contents" stream: the colour (4 bytes) at 0x20,
// the kind at 0x28, 0 for none and 2 for solid. Other kinds (patterns, gradients) and
// colours that cannot be read are left to libmspub.
//
// The first line (an oval's only one, a rectangle's left side) is 2 bytes early too: its
// width (a byte, in points) at 0x2A and its colour at 0x2B, where libmspub reads the middle
// of the colour as the width, so ovals lose their outline and rectangles their left side.
// A rectangle's top, right and bottom sides (0x35, 0x3B, 0x41) are where libmspub looks.
// An outline with a colour or width whose meaning the documents do not show is left to
// libmspub whole.

#include <cstddef>
#include <optional>
#include <vector>

#include "contents_chunks.h"
#include "render/read/library_parse/properties.h"
#include "render/document/box.h"

namespace pubserver {

// One side of an outline, drawn inside the shape's frame.
struct ShapeLine98 {
  double width = 0;  // points; 0: no line on this side
  Rgb colour;
};

struct ShapeFillOnPage {
  uint16_t chunk = 0;  // the id of the chunk it was read from
  uint16_t page = 0;  // its page chunk's id
  // Whether it comes before everything libmspub draws on its page, for a fill libmspub
  // does not draw at all (a shape it takes for one without fill or line).
  bool behind = false;
  std::size_t order = 0;  // the chunk's place in the chunk table, which lists objects in drawing order
  bool oval = false;
  Box frame;                // points, measured from the centre of the page
  // Whether the fill was read; one not read is libmspub's to draw.
  bool fill_read = true;
  std::optional<Rgb> fill;  // nothing: the shape has no fill
  // Nothing: the outline was not read, and libmspub's stands. An oval has one side; a
  // rectangle four, left, top, right, bottom.
  std::optional<std::vector<ShapeLine98>> outline;
};

// Nothing for other versions.
std::vector<ShapeFillOnPage> read_shape_fills(const ContentsChunks& contents);

}  // namespace pubserver
