#pragma once
// What the renderer reads itself from a Publisher 2.0 to 2000 document, for the pages
// libmspub hands over: the tables it drops (tables_97.h), the shape fills it misreads
// (shape_fills_98.h) and the pictures it misplaces (pictures_2_0.h). Kept apart from the
// painter, which only asks what a page shows and whether to draw what libmspub gives.

#include <cstddef>
#include <optional>
#include <vector>

#include "render/document/document.h"
#include "render/document/graphic_style.h"
#include "render/read/pictures_2_0.h"
#include "render/read/shape_fills_98.h"
#include "render/read/tables_97.h"

namespace pubserver {

class ObjectsReadFromDocument {
 public:
  void set_tables(std::vector<TableOnPage> tables) { tables_ = std::move(tables); }
  void set_fills(std::vector<ShapeFillOnPage> fills);
  bool has_shapes() const { return !fills_.empty(); }
  void set_pictures(std::vector<PictureOnPage> pictures) { pictures_ = std::move(pictures); }

  // Whether libmspub's picture is one read here, which libmspub places wrongly: its copy
  // is left out, the one read here is drawn.
  bool is_picture_read_here(const librevenge::RVNGBinaryData& data) const;

  // libmspub draws a shape on `drawn` (points) on the page handed over at `position`:
  // `closed` for an outline it may fill, else an open line. The fill read for the shape on
  // that frame, if one was, replaces the one libmspub gives. Where its outline was read,
  // libmspub's strokes of it (its whole outline, or one line a side spanning the frame) give
  // way to `drawn_after`, drawn once, after the first of them; false: leave the call out.
  bool take_shape(std::size_t position, const Box& page, const std::optional<Box>& drawn, bool closed,
                  GraphicStyle& style, std::optional<ReadShape>& drawn_after);

  struct Placed {
    bool behind = false;  // behind everything libmspub draws on the page, else in front
    std::size_t order = 0;  // among the items: the earlier lies behind the later
    Item item;
  };
  // What the page shows besides what libmspub draws: its tables and pictures, and the fills
  // and outlines of shapes libmspub did not draw (ask once the page's shapes are drawn), in
  // drawing order.
  std::vector<Placed> items_for_page(std::size_t position, const Box& page) const;

 private:
  std::vector<TableOnPage> tables_;
  std::vector<ShapeFillOnPage> fills_;
  std::vector<bool> taken_;  // libmspub drew the shape, with what was read in its place
  std::vector<PictureOnPage> pictures_;
};

}  // namespace pubserver
