#pragma once
// The pages libmspub hands over and the objects each draws, by the file's own identity, in the
// file's drawing order: read from the Contents directory and the Escher stream for Publisher
// 2002 and later (escher_2002/shapes.h), from the chunk table for 2.0 to 2000
// (chunks_2k/contents_chunks.h, chunks_2k/drawn_order.h). The adapter names each page and each object
// libmspub draws by them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "render/document/box.h"
#include "render/document/graphic_style.h"

namespace pubserver {

// A top-level shape of a page, with its frame in points from the page's centre.
struct TopLevelShape {
  uint32_t shape = 0;  // its Escher shape id (2002 and later) or its chunk id (3.0 to 2000)
  Box frame;
  bool wordart = false;                  // drawn by the WordArt read for it, not by libmspub
  bool filled_white_by_default = false;  // see EscherShapes (escher_2002/shapes.h)
  std::optional<double> black_line_by_default = std::nullopt;  // its width; see EscherShapes
  std::optional<PictureCrop> crop = std::nullopt;
  // How far text wrapping around it keeps from its frame, where the file says.
  std::optional<WrapDistances> wrap_distances = std::nullopt;
  std::optional<TileScale> texture_scale = std::nullopt;  // of its texture's tiles, where not 1
  std::optional<Rgb> transparent_colour = std::nullopt;   // of its picture, where it has one
  std::optional<double> picture_opacity = std::nullopt;   // of its picture, where it is not whole
  std::optional<std::pair<Arrowhead, Arrowhead>> arrowheads = std::nullopt;  // of a line: start, end
  // Its fill, where it is shaded along a line (escher_2002/shaded_fill.h): what Publisher draws
  // in place of libmspub's gradient.
  std::optional<Gradient> gradient = std::nullopt;
  double rotation_degrees = 0;  // clockwise about the frame's centre
  // Which of Publisher's shapes it is, as the file numbers it: a 2002+ shape's Escher shape
  // type (1 a rectangle, 4 a diamond, 202 a text box), a 3.0-2000 autoshape's own number
  // (12 a diamond); nothing where the file does not say.
  std::optional<uint16_t> shape_type = std::nullopt;
  // Its alternative text, as Publisher keeps it (2002 and later); empty where it has none.
  std::string description = {};
  // A group's members that libmspub draws, in the order it draws them (Publisher 3.0-2000).
  std::vector<TopLevelShape> members = {};
  // Its place in the file's drawing order, among everything the page holds (Publisher
  // 3.0-2000: the chunk table, which lists the objects libmspub draws and those it drops alike).
  std::size_t order = 0;
};

// The pages libmspub hands over, by their page chunks' ids, in the order it hands them over.
// Its startPage carries no id: the adapter names the pages it is handed by this list, once,
// and everything read for a page is keyed by its id. A page listed twice is handed over
// twice, and what was read for it goes to the first.
using PagesHandedOver = std::vector<uint32_t>;

// Each page's objects in the file's drawing order, by the page's chunk id.
using ShapesByPage = std::map<uint32_t, std::vector<TopLevelShape>>;

}  // namespace pubserver
