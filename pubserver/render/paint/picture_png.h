#pragma once
// PNG pictures decoded a row at a time, straight into the image that is drawn: a picture larger
// than its drawn size is averaged down while it is read, so that its pixels at its own size are
// never held (a poster's photograph of 5,000 x 4,000 pixels would take 80 MB).

#include <cstddef>

#include "surface.h"

namespace pubserver {

// The picture at most `max_width` x `max_height` pixels, its proportions kept (each pixel the
// average of the picture's pixels it covers), as an ARGB32 image with premultiplied alpha where
// the picture has transparency (an alpha channel or a transparent colour), else RGB24. Nothing
// for data that is not a PNG this reads (an interlaced one) or that it cannot read whole.
SurfacePtr decode_png(const unsigned char* data, std::size_t size, int max_width, int max_height);

// Whether decode_png reads these bytes: a PNG whose rows are not interlaced.
bool png_read_by_rows(const unsigned char* data, std::size_t size);

}  // namespace pubserver
