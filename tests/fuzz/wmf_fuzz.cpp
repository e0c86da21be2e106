// The Windows Metafile readers: the records, the device bounds, the player that draws them as
// vectors, and the bitmap decoder it falls back to.

#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "render/paint/wmf/wmf_picture.h"
#include "render/paint/wmf/wmf_player.h"
#include "render/paint/wmf/wmf_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)pubserver::read_wmf_records(data, size);
  (void)pubserver::wmf_device_bounds(data, size, 64, 48);
  // A recording surface draws nothing, so a large picture costs its records only.
  cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* cr = cairo_create(surface);
  (void)pubserver::draw_wmf_as_vectors(cr, data, size, 144, 108, 64, 48);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  (void)pubserver::decode_wmf(data, size, 64, 48);
  return 0;
}
