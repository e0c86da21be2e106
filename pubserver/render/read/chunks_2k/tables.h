#pragma once
// The tables of Publisher 2.0, 3.0 and 97 documents, which libmspub drops: it does not know
// their chunks, and leaves their text unused. A calendar made by Publisher's wizard is one.
//
// Read from the "Contents" stream: the table chunk gives the frame, the columns' widths and
// the rows' heights; the text of the document, kept in the same stream, gives each cell's
// text (cells end with 0x0F) with its character formatting; the cell property pages give
// each cell's fill and borders. A table that cannot be read whole is left out.

#include <cstddef>
#include <vector>

#include "contents_chunks.h"
#include "render/document/table.h"

namespace pubserver {

struct TableOnPage {
  uint16_t chunk = 0;  // the id of the chunk it was read from
  uint16_t page = 0;  // its page chunk's id
  // Whether it comes before every other object of its page, so lies behind what libmspub
  // draws there; otherwise it comes after them, in front.
  bool behind = false;
  std::size_t order = 0;  // the chunk's place in the chunk table, which lists objects in drawing order
  Table table;  // in points, its box measured from the centre of the page
};

// Only the tables of pages libmspub hands over: a page that holds nothing but tables is not
// one of them. Nothing for documents that keep their text elsewhere (98 and 2000).
std::vector<TableOnPage> read_tables(const ContentsChunks& contents);

}  // namespace pubserver
