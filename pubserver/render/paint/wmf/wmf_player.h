#pragma once
// Windows Metafile pictures replayed record by record as cairo paths, text and images, so
// the PDF keeps them sharp at any zoom instead of holding a bitmap of them.

#include <cstddef>

#include <cairo.h>

namespace pubserver {

// Draws the metafile onto `cr`, whose user space has the picture's frame from (0, 0) to
// (frame_width, frame_height), exactly where decode_wmf's bitmap of `bitmap_width` x
// `bitmap_height` pixels stretched over that frame would be.
//
// False, with nothing drawn, when the metafile holds a record or a mode this player does
// not draw as Windows would (raster operations other than copying, regions, escapes that
// draw, patterned brushes, palette colours...): the caller then draws the bitmap instead.
bool draw_wmf_as_vectors(cairo_t* cr, const unsigned char* data, std::size_t size, double frame_width,
                         double frame_height, int bitmap_width, int bitmap_height);

}  // namespace pubserver
