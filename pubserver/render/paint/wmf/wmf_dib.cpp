/*
 * Turns an uncompressed bitmap held in memory into an opaque cairo image, or returns null when its
 * header, colour table or rows fail a check. The sizes are checked first, in an order that keeps
 * the later arithmetic in range. The pixels are then copied row by row, through the colour table
 * at up to 8 bits and straight from their bytes above that.
 */
#include "wmf_dib.h"

#include <cstdint>

namespace pubserver {

namespace {

// Reads little-endian; the caller has to know that four bytes exist at the offset. The last byte
// is widened before its shift because 0x80 or more would otherwise reach the sign bit of an int.
uint32_t dword_at(const unsigned char* data, std::size_t offset) {
  return data[offset] | (data[offset + 1] << 8) | (data[offset + 2] << 16) | (static_cast<uint32_t>(data[offset + 3]) << 24);
}

}  // namespace

SurfacePtr decode_dib(const unsigned char* data, std::size_t size) {
  constexpr std::size_t info_size = 40;
  if (size < info_size || dword_at(data, 0) != info_size) return nullptr;
  const auto width = static_cast<int32_t>(dword_at(data, 4));
  const auto signed_height = static_cast<int32_t>(dword_at(data, 8));
  const unsigned planes = data[12] | (data[13] << 8);
  const unsigned bits = data[14] | (data[15] << 8);
  const uint32_t compression = dword_at(data, 16);
  const uint32_t colours_used = dword_at(data, 32);
  if (planes != 1 || compression != 0 || width <= 0 || signed_height == 0 || signed_height == INT32_MIN) return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
  const bool top_down = signed_height < 0;
  const std::size_t height = top_down ? static_cast<std::size_t>(-static_cast<int64_t>(signed_height))
                                      : static_cast<std::size_t>(signed_height);
  const auto columns = static_cast<std::size_t>(width);
  // Dividing instead of multiplying the two sides keeps the test itself from overflowing.
  if (columns > max_dib_pixels || height > max_dib_pixels / columns) return nullptr;

  std::size_t table_entries = 0;
  if (bits <= 8) {
    const std::size_t full_table = std::size_t{1} << bits;
    table_entries = colours_used == 0 ? full_table : colours_used;
    if (table_entries > full_table) return nullptr;
  }
  const std::size_t table_offset = info_size;
  const std::size_t rows_offset = table_offset + 4 * table_entries;
  // Rows are padded to whole groups of four bytes: 3 columns at 24 bits give (72 + 31) / 32 * 4 =
  // 12 bytes, 9 of them pixels.
  const std::size_t row_bytes = (columns * bits + 31) / 32 * 4;
  // The first test has to come first, or the unsigned subtraction in the second would wrap.
  if (rows_offset > size || row_bytes * height > size - rows_offset) return nullptr;

  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* pixels = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  auto table_colour = [&](std::size_t index) -> uint32_t {
    // An index past a short table is black, as GDI shows it.
    if (index >= table_entries) return 0;
    const unsigned char* entry = data + table_offset + 4 * index;
    return static_cast<uint32_t>(entry[2]) << 16 | static_cast<uint32_t>(entry[1]) << 8 | entry[0];
  };
  for (std::size_t row = 0; row < height; ++row) {
    const unsigned char* in = data + rows_offset + row * row_bytes;
    const std::size_t y = top_down ? row : height - 1 - row;
    auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::size_t x = 0; x < columns; ++x) {
      uint32_t colour = 0;
      switch (bits) {
        // The leftmost pixel sits in the highest bits: for x = 0 the shift is 7 here and 4 in the
        // next case.
        case 1: colour = table_colour((in[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: colour = table_colour((in[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xf); break;
        case 8: colour = table_colour(in[x]); break;
        case 24: colour = static_cast<uint32_t>(in[3 * x + 2]) << 16 | static_cast<uint32_t>(in[3 * x + 1]) << 8 | in[3 * x]; break;
        default: colour = static_cast<uint32_t>(in[4 * x + 2]) << 16 | static_cast<uint32_t>(in[4 * x + 1]) << 8 | in[4 * x]; break;
      }
      out[x] = 0xff000000u | colour;
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace pubserver
