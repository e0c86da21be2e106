#pragma once
// Decoding embedded pictures (PNG, JPEG, GIF, BMP, TIFF, WMF) into cairo image surfaces.
// The format is told by the data's own signature, not by the declared type, so a
// mislabelled picture still reaches the right decoder and unknown data reaches none.

#include <cairo.h>

#include <cstddef>
#include <string>

#include "surface.h"

namespace pubserver {

enum class PictureFormat { unknown, png, jpeg, gif, bmp, tiff, wmf };

PictureFormat sniff_picture_format(const unsigned char* data, std::size_t size);

// Decodes at most `max_width` x `max_height` pixels (larger pictures are scaled down while
// decoding, vector pictures are drawn at that size). Nothing when the data cannot be read.
SurfacePtr decode_picture(const unsigned char* data, std::size_t size, int max_width, int max_height);

// On a PDF, a JPEG drawn as it is need not be decoded: this image, of the size decode_picture
// would give it and without pixels, stands for it once describe_picture_source has given it
// the JPEG's bytes, which the PDF then carries. Nothing where the PDF could not carry them (a
// CMYK JPEG, a kind its DCT filter does not read, a header cairo does not read, segments
// that do not run to the end marker): the JPEG is then decoded.
SurfacePtr jpeg_stand_in(const unsigned char* data, std::size_t size, int max_width, int max_height);

// Tells the PDF that `cr` draws on what `image`, decoded from these bytes, is, so that it
// need not compress the pixels again: a JPEG of a kind the PDF's DCT filter reads is carried
// as its own bytes (`pixels_as_decoded`: the pixels are still those of the bytes, neither
// recoloured nor tiled), and every picture gets an identity made of its bytes, its size in
// pixels and `variant` (what was done to its pixels), so that a picture drawn on several
// pages is written once. Drawing on anything but a PDF, it does nothing.
void describe_picture_source(cairo_t* cr, cairo_surface_t* image, const unsigned char* data, std::size_t size,
                             bool pixels_as_decoded, const std::string& variant);

}  // namespace pubserver
