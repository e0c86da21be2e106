#pragma once
// The fills of rectangles and ovals in Publisher 98 documents, which libmspub misreads.
//
// libmspub reads a shape's fill colour and kind 2 bytes past where Publisher 98 keeps them
// (where Publisher 2000 keeps them): the kind it reads is in fact the width of the shape's
// line, so a shape with a 2-point line comes out filled black and a filled shape empty.
// Read here from the shape chunks of the "Contents" stream: the colour (4 bytes) at 0x20,
// the kind at 0x28, 0 for none and 2 for solid. Other kinds (patterns, gradients) and
// colours that cannot be read are left out, and those shapes draw as before.

#include <cstddef>
#include <optional>
#include <vector>

#include "contents_chunks_2k.h"
#include "properties.h"
#include "shape_path.h"

namespace pubserver {

struct ShapeFillOnPage {
  std::size_t page_position = 0;  // among the pages libmspub hands over, 0 first
  // Whether it comes before everything libmspub draws on its page, for a fill libmspub
  // does not draw at all (a shape it takes for one without fill or line).
  bool behind = false;
  std::size_t order = 0;  // the chunk's place in the chunk table, which lists objects in drawing order
  bool oval = false;
  Box frame;                // points, measured from the centre of the page
  std::optional<Rgb> fill;  // nothing: the shape has no fill
};

// Nothing for other versions.
std::vector<ShapeFillOnPage> read_shape_fills_98(const ContentsChunks2k& contents);

}  // namespace pubserver
