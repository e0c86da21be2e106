#pragma once
// Device-independent bitmaps as metafile records carry them (a BITMAPINFOHEADER, its
// colour table and the rows, bottom row first unless the height is negative).

#include <cstddef>

#include "render/paint/surface.h"

namespace pubserver {

// Bitmaps above this many pixels are left to the bitmap path, which decodes at a bounded size.
inline constexpr std::size_t max_dib_pixels = std::size_t{1} << 24;

// Nothing for what is not read soundly here: another header than BITMAPINFOHEADER,
// compressed rows, a colour table of palette indices, or rows the data does not hold.
SurfacePtr decode_dib(const unsigned char* data, std::size_t size);

}  // namespace pubserver
