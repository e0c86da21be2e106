#pragma once
// The objects a page draws, by the file's own identity, in the file's drawing order: read from
// the Escher stream for Publisher 2002 and later (wordart_shapes.h), from the chunk table for
// 3.0 to 2000 (drawn_order_2k.h). The adapter names each object libmspub draws by them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "render/document/box.h"
#include "render/document/graphic_style.h"

namespace pubserver {

// A top-level shape of a page, with its frame in points from the page's centre.
struct TopLevelShape {
  uint32_t shape = 0;  // its Escher shape id (2002 and later) or its chunk id (3.0 to 2000)
  Box frame;
  bool wordart = false;                  // drawn by the WordArt read for it, not by libmspub
  bool filled_white_by_default = false;  // see EscherShapes (wordart_shapes.h)
  std::optional<PictureCrop> crop = std::nullopt;
  double rotation_degrees = 0;  // clockwise about the frame's centre
  // A group's members that libmspub draws, in the order it draws them (Publisher 3.0-2000).
  std::vector<TopLevelShape> members = {};
  // Its place in the file's drawing order, among everything the page holds (Publisher
  // 3.0-2000: the chunk table, which lists the objects libmspub draws and those it drops alike).
  std::size_t order = 0;
};

}  // namespace pubserver
