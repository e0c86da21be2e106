/*
 * Reads pixel counts and densities from the headers of PNG, JPEG and BMP data and turns them into
 * a size in points. picture_size_in_points tries the three formats in turn, and a reader that does
 * not accept the data returns nothing, which lets the next one try. Each reader ends in
 * at_resolution, where a density that is missing or out of range gives way to the default, so a
 * reader can simply pass 0 for one it did not find.
 */
#include "picture_resolution.h"

#include <cstdint>
#include <cstring>

#include "jpeg_header.h"

namespace pubserver {

namespace {

constexpr double inches_per_metre = 39.3700787;
constexpr double points_per_inch = 72.0;
// Resolutions beyond these are damage, not a picture's own.
constexpr double least_dots_per_inch = 1.0;
constexpr double most_dots_per_inch = 10000.0;

// The casts come before the shifts because a byte of 0x80 or more, promoted to int, does not fit
// there once shifted by 24.
uint32_t big32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 | at[3];
}
unsigned big16(const unsigned char* at) { return static_cast<unsigned>(at[0]) << 8 | at[1]; }
uint32_t little32(const unsigned char* at) {
  return static_cast<uint32_t>(at[3]) << 24 | static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[1]) << 8 | at[0];
}
unsigned little16(const unsigned char* at) { return static_cast<unsigned>(at[1]) << 8 | at[0]; }

// A density of 0 is below the least and becomes 96, and so does NaN, which fails both comparisons.
// Each axis is judged alone.
double usable(double dots_per_inch) {
  return dots_per_inch >= least_dots_per_inch && dots_per_inch <= most_dots_per_inch ? dots_per_inch
                                                                                     : unstated_dots_per_inch;
}

// 200 pixels at 96 dots per inch give 200 * 72 / 96 = 150 points.
PictureSize at_resolution(double pixels_wide, double pixels_high, double dpi_x, double dpi_y) {
  return {pixels_wide * points_per_inch / usable(dpi_x), pixels_high * points_per_inch / usable(dpi_y)};
}

std::optional<PictureSize> png_size(const unsigned char* data, std::size_t size) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The signature, then IHDR: its length, its name, the width and height.
  if (size < 24 || std::memcmp(data, signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return std::nullopt;
  const uint32_t width = big32(data + 16);
  const uint32_t height = big32(data + 20);
  if (width == 0 || height == 0) return std::nullopt;
  double dpi_x = 0, dpi_y = 0;
  // pHYs comes before the first IDAT.
  for (std::size_t at = 8; size - at >= 12;) {
    const uint32_t length = big32(data + at);
    const unsigned char* name = data + at + 4;
    if (std::memcmp(name, "IDAT", 4) == 0 || std::memcmp(name, "IEND", 4) == 0) break;
    // Keeps `at` from passing `size`, where size - at would wrap round and the loop would read on.
    // The 12 bytes are the chunk's length, name and checksum.
    if (length > size - at - 12) break;
    // Unit 1 is the metre; unit 0 gives only the pixels' aspect.
    if (std::memcmp(name, "pHYs", 4) == 0 && length == 9 && data[at + 16] == 1) {
      // 2835 pixels per metre / 39.37 is about 72 dots per inch.
      dpi_x = big32(data + at + 8) / inches_per_metre;
      dpi_y = big32(data + at + 12) / inches_per_metre;
    }
    at += 12 + static_cast<std::size_t>(length);
  }
  return at_resolution(width, height, dpi_x, dpi_y);
}

std::optional<PictureSize> jpeg_size(const unsigned char* data, std::size_t size) {
  const std::optional<JpegHeader> header = read_jpeg_header(data, size);
  if (!header || header->width <= 0 || header->height <= 0) return std::nullopt;
  double dpi_x = 0, dpi_y = 0;
  // A JFIF picture's APP0 segment follows its start: units (1 dots per inch, 2 per
  // centimetre), then the horizontal and vertical densities.
  if (size >= 18 && data[2] == 0xff && data[3] == 0xe0 && std::memcmp(data + 6, "JFIF", 5) == 0) {
    const unsigned units = data[13];
    // 118 dots per centimetre * 2.54 is 299.72 per inch. Other units give 0, and so the default
    // resolution.
    const double per_unit = units == 1 ? 1.0 : units == 2 ? 2.54 : 0.0;
    dpi_x = big16(data + 14) * per_unit;
    dpi_y = big16(data + 16) * per_unit;
  }
  return at_resolution(header->width, header->height, dpi_x, dpi_y);
}

std::optional<PictureSize> bmp_size(const unsigned char* data, std::size_t size) {
  // The file header (14 bytes), then an info header of at least 40 bytes.
  if (size < 54 || data[0] != 'B' || data[1] != 'M' || little32(data + 14) < 40) return std::nullopt;
  const auto width = static_cast<int32_t>(little32(data + 18));
  const auto height = static_cast<int32_t>(little32(data + 22));
  if (width <= 0 || height == 0 || height == INT32_MIN || little16(data + 26) != 1) return std::nullopt;
  // A negative height marks rows stored from the top down, and only its magnitude counts here. The
  // densities are read unsigned, so a negative one turns huge and falls back to the default.
  return at_resolution(width, height < 0 ? -static_cast<double>(height) : height,
                       little32(data + 38) / inches_per_metre, little32(data + 42) / inches_per_metre);
}

}  // namespace

std::optional<PictureSize> picture_size_in_points(const unsigned char* data, std::size_t size) {
  if (!data) return std::nullopt;
  if (auto png = png_size(data, size)) return png;
  if (auto jpeg = jpeg_size(data, size)) return jpeg;
  return bmp_size(data, size);
}

}  // namespace pubserver
