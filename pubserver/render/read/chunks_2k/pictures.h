#pragma once
// The pictures of Publisher 2.0 documents, which libmspub places nowhere near their frames.
//
// Publisher 2.0 writes its object chunks 2 bytes shorter at the front than 3.0 and later:
// the frame begins at 4, where libmspub reads a turn, and libmspub reads the frame from 6,
// so every object of a 2.0 document comes out turned and thousands of inches away. For a
// picture the frame is read here from 4; its data from the picture-data chunk it holds
// (a length at 4, then the bytes). libmspub's misplaced copy is taken away by identity: in
// the copy of the stream libmspub reads, the data chunk of each picture read here no longer
// belongs to its picture, so libmspub has no picture to draw for it.

#include <librevenge/librevenge.h>

#include <cstddef>
#include <vector>

#include "contents_chunks.h"
#include "render/document/box.h"

namespace pubserver {

struct PictureOnPage {
  uint16_t chunk = 0;  // the id of the chunk it was read from
  uint16_t page = 0;  // its page chunk's id
  bool behind = false;            // before everything libmspub draws on its page
  std::size_t order = 0;  // the chunk's place in the chunk table, which lists objects in drawing order
  Box frame;                      // points, measured from the centre of the page
  librevenge::RVNGBinaryData data;
};

// Nothing for other versions.
std::vector<PictureOnPage> read_pictures_2_0(const ContentsChunks& contents);

// Makes each data chunk of each of `pictures` (read from `contents`) its own parent, in `out`,
// a copy of the bytes of `contents`: libmspub gives a picture the first data chunk whose
// parent it is, so it finds none for these and draws no picture of theirs. False when there
// is none.
bool detach_pictures_read_2_0(const ContentsChunks& contents, const std::vector<PictureOnPage>& pictures,
                              std::vector<unsigned char>& out);

}  // namespace pubserver
