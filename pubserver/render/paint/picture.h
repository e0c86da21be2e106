#pragma once
// Decoding embedded pictures (PNG, JPEG, GIF, BMP, TIFF, WMF) into cairo image surfaces.
// The format is told by the data's own signature, not by the declared type, so a
// mislabelled picture still reaches the right decoder and unknown data reaches none.

#include <cairo.h>

#include <cstddef>

#include "surface.h"

namespace pubserver {

enum class PictureFormat { unknown, png, jpeg, gif, bmp, tiff, wmf };

PictureFormat sniff_picture_format(const unsigned char* data, std::size_t size);

// Decodes at most `max_width` x `max_height` pixels (larger pictures are scaled down while
// decoding, vector pictures are drawn at that size). Nothing when the data cannot be read.
SurfacePtr decode_picture(const unsigned char* data, std::size_t size, int max_width, int max_height);

}  // namespace pubserver
