#pragma once
// A picture drawn into a 2 x 1 inch frame over green, one pixel a point, by the painter's
// own picture drawing or by the bitmap path alone, and what the tests read back from it.

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "render/paint/picture.h"
#include "render/paint/cairo_device.h"
#include "render/paint/shape_painting.h"

namespace pubserver::testing {

inline Picture picture_of(const std::vector<unsigned char>& bytes) {
  Picture picture;
  picture.data = librevenge::RVNGBinaryData(bytes.data(), bytes.size());
  picture.mime_type = "image/wmf";
  return picture;
}

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Image = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

inline constexpr int frame_width = 144;
inline constexpr int frame_height = 72;

// An image of the frame, 1 pixel a point, over a green ground.
inline Image green_image() {
  Image image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, frame_width, frame_height));
  cairo_t* cr = cairo_create(image.get());
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return image;
}

// The picture as the painter draws it into a 2 x 1 inch frame.
inline Image drawn(const std::vector<unsigned char>& bytes) {
  Image image = green_image();
  const Box frame{0, 0, frame_width, frame_height};
  CairoDevice device(image.get());
  draw_picture(device, picture_of(bytes), frame, frame);
  return image;
}

// The picture as the bitmap path draws it: libwmf's bitmap stretched over the frame.
inline Image drawn_as_bitmap(const std::vector<unsigned char>& bytes) {
  Image image = green_image();
  const int width = static_cast<int>(frame_width / 72.0 * picture_dots_per_inch);
  const int height = static_cast<int>(frame_height / 72.0 * picture_dots_per_inch);
  SurfacePtr bitmap = decode_picture(bytes.data(), bytes.size(), width, height);
  if (!bitmap) return image;
  cairo_t* cr = cairo_create(image.get());
  cairo_rectangle(cr, 0, 0, frame_width, frame_height);
  cairo_clip(cr);
  cairo_scale(cr, static_cast<double>(frame_width) / cairo_image_surface_get_width(bitmap.get()),
              static_cast<double>(frame_height) / cairo_image_surface_get_height(bitmap.get()));
  cairo_set_source_surface(cr, bitmap.get(), 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
  return image;
}

inline uint32_t pixel(const Image& image, int x, int y) {
  cairo_surface_flush(image.get());
  const unsigned char* row = cairo_image_surface_get_data(image.get()) + y * cairo_image_surface_get_stride(image.get());
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffff;
}

inline bool close_to(uint32_t pixel, uint32_t expected, int tolerance = 40) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((pixel >> shift) & 0xff) - static_cast<int>((expected >> shift) & 0xff)) > tolerance) {
      return false;
    }
  }
  return true;
}

inline constexpr uint32_t red = 0xff0000, green = 0x00ff00, blue = 0x0000ff;

// The box around the pixels of one colour, and how many there are.
struct Area {
  int left = frame_width, top = frame_height, right = 0, bottom = 0, count = 0;
};
inline Area area_of(const Image& image, uint32_t colour) {
  Area area;
  for (int y = 0; y < frame_height; ++y) {
    for (int x = 0; x < frame_width; ++x) {
      if (!close_to(pixel(image, x, y), colour, 60)) continue;
      area.left = std::min(area.left, x);
      area.top = std::min(area.top, y);
      area.right = std::max(area.right, x + 1);
      area.bottom = std::max(area.bottom, y + 1);
      ++area.count;
    }
  }
  return area;
}

}  // namespace pubserver::testing
