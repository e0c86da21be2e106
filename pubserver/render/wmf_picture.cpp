/*
 * Plays a metafile through libwmf's gd device into a memory image and copies that into a cairo
 * surface. The order matters: open the buffer, scan for the bounds, choose the size, set up the
 * device, then play. Failures return null, and the api object is released on each way out.
 */
#include "wmf_picture.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <cstdint>

namespace pubserver {

namespace {

struct ApiRelease {
  void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

}  // namespace

SurfacePtr decode_wmf(const unsigned char* data, std::size_t size, int max_width, int max_height) {
  // wmf_mem_open takes a long, which has 32 bits on some platforms, so a larger size could not be
  // passed on.
  if (size > 0x7fffffff) return nullptr;
  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  wmfAPI* raw = nullptr;
  if (wmf_api_create(&raw, flags, &options) != wmf_E_None) {
    // A failed create may still have handed back an object, which is not yet owned by the
    // unique_ptr.
    if (raw) wmf_api_destroy(raw);
    return nullptr;
  }
  std::unique_ptr<wmfAPI, ApiRelease> api(raw);
  wmf_gd_t* device = WMF_GD_GetData(api.get());
  device->type = wmf_gd_image;

  // libwmf reads but never writes the buffer; its interface just lacks the const.
  if (wmf_mem_open(api.get(), const_cast<unsigned char*>(data), static_cast<long>(size)) != wmf_E_None) return nullptr;
  wmfD_Rect bounds{};
  unsigned int natural_width = 0;
  unsigned int natural_height = 0;
  // The display size follows from the scan, and a zero side would be a divisor in the scale below.
  if (wmf_scan(api.get(), 0, &bounds) != wmf_E_None ||
      wmf_display_size(api.get(), &natural_width, &natural_height, 96, 96) != wmf_E_None || natural_width == 0 ||
      natural_height == 0) {
    wmf_mem_close(api.get());
    return nullptr;
  }
  // Vector art is drawn at the size it will be shown at, never larger than asked.
  const double scale = std::min(static_cast<double>(max_width) / natural_width,
                                static_cast<double>(max_height) / natural_height);
  // Truncation could give 0, so each side is at least 1: a 1000 by 2 picture in a 100 by 100 limit
  // has scale 0.1 and becomes 100 by 1. Both limits must be 1 or more, as std::clamp requires.
  const int width = std::clamp(static_cast<int>(natural_width * scale), 1, max_width);
  const int height = std::clamp(static_cast<int>(natural_height * scale), 1, max_height);
  // The device reads its bounds and size when playing starts, so they are set before wmf_play.
  device->bbox = bounds;
  device->width = static_cast<unsigned int>(width);
  device->height = static_cast<unsigned int>(height);
  const wmf_error_t played = wmf_play(api.get(), 0, &bounds);
  wmf_mem_close(api.get());
  if (played != wmf_E_None || !device->gd_image) return nullptr;

  const int* pixels = wmf_gd_image_pixels(device->gd_image);
  if (!pixels) return nullptr;
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* target = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < height; ++y) {
    // cairo's stride is in bytes and may include padding, while gd's pixels are indexed by width
    // alone.
    auto* row = reinterpret_cast<uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const auto pixel = static_cast<uint32_t>(pixels[static_cast<std::ptrdiff_t>(y) * width + x]);
      // gd keeps a 7-bit transparency: 0 is opaque, 127 fully transparent.
      const uint32_t a = 255 - ((pixel >> 24) & 0x7f) * 255 / 127;
      // cairo's ARGB32 wants colours premultiplied by alpha. A transparency of 64 gives a = 127,
      // and a red of 200 is then stored as 100; adding 127 rounds to nearest.
      const uint32_t r = (((pixel >> 16) & 0xff) * a + 127) / 255;
      const uint32_t g = (((pixel >> 8) & 0xff) * a + 127) / 255;
      const uint32_t b = ((pixel & 0xff) * a + 127) / 255;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  // cairo must be told that the pixels were changed behind its back, as the flush above did before
  // the writing.
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace pubserver
