#pragma once
// What the renderer reads itself from a Publisher 2.0 to 2000 document, by page: the tables it drops (read/chunks_2k/tables.h), the shape fills it misreads
// (read/chunks_2k/shape_fills.h) and the pictures it misplaces (read/chunks_2k/pictures.h). Kept apart from the
// painter, which only asks what a page shows and whether to draw what libmspub gives.

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

#include "render/document/document.h"
#include "render/document/graphic_style.h"
#include "render/read/chunks_2k/pictures.h"
#include "render/read/chunks_2k/shape_fills.h"
#include "render/read/chunks_2k/tables.h"

namespace pubserver {

class ObjectsReadFromDocument {
 public:
  void set_tables(std::vector<TableOnPage> tables) { tables_ = std::move(tables); }
  void set_fills(std::vector<ShapeFillOnPage> fills) { fills_ = std::move(fills); }
  void set_pictures(std::vector<PictureOnPage> pictures) { pictures_ = std::move(pictures); }

  // The fill and outline read for the shape of a chunk; nothing for a shape not read here.
  const ShapeFillOnPage* shape_read(uint16_t chunk) const;

  // Mends a part of the shape `read` that libmspub draws (its fill, its whole outline, or one
  // line a side), on the page `page`: the fill read replaces libmspub's, and where the outline
  // was read, libmspub's strokes of it give way to the paths of `drawn_after`, drawn once,
  // after the shape's first part. False: leave the part out.
  static bool correct_part(const ShapeFillOnPage& read, bool first_part, const Box& page, StyledPath& part,
                           std::vector<StyledPath>& drawn_after);

  struct Placed {
    bool behind = false;  // behind everything libmspub draws on the page, else in front
    std::size_t order = 0;  // among the items: the earlier lies behind the later
    Item item;
  };
  // What the page shows besides what libmspub draws: its tables and pictures, and the fills
  // and outlines of the shapes read here that libmspub drew none of (`drawn`: the chunks of
  // those it did), in drawing order.
  std::vector<Placed> items_for_page(uint32_t page_id, const Box& page, const std::set<uint16_t>& drawn) const;

 private:
  std::vector<TableOnPage> tables_;
  std::vector<ShapeFillOnPage> fills_;
  std::vector<PictureOnPage> pictures_;
};

}  // namespace pubserver
