#pragma once
// The size a bitmap says it is: its pixels at the resolution it was made at, read from its
// header without decoding it. Publisher tiles a texture at that size.

#include <cstddef>
#include <optional>

namespace pubserver {

struct PictureSize {
  double width = 0;   // points
  double height = 0;
};

// Resolution a bitmap is taken at where it states none: the screen's, as Windows takes it.
inline constexpr double unstated_dots_per_inch = 96.0;

// The size in points of a PNG (its pHYs chunk), a JPEG (its JFIF density) or a BMP (its pixels
// per metre); nothing for other data and for a header that does not say how many pixels the
// picture has. Reads only within `size` bytes.
std::optional<PictureSize> picture_size_in_points(const unsigned char* data, std::size_t size);

}  // namespace pubserver
