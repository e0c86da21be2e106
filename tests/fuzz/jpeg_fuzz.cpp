// JPEG pictures: the frame header reader and the reader of a bitmap's stated size, and a
// picture drawn on a PDF page, where a JPEG that gdk-pixbuf reads is carried as its own bytes
// and so reaches cairo's own JPEG reader.

#include <cairo-pdf.h>

#include <cstddef>
#include <cstdint>

#include "render/paint/jpeg_header.h"
#include "render/paint/picture.h"
#include "render/paint/cairo_device.h"
#include "render/paint/picture_resolution.h"
#include "render/paint/shape_painting.h"

namespace {

cairo_status_t discard(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)pubserver::read_jpeg_header(data, size);
  (void)pubserver::picture_size_in_points(data, size);
  // Metafiles have a target of their own (wmf_fuzz); the other formats go through gdk-pixbuf
  // as before.
  if (pubserver::sniff_picture_format(data, size) != pubserver::PictureFormat::jpeg) return 0;
  const pubserver::Box page{0, 0, 144, 144};
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(discard, nullptr, page.width, page.height);
  pubserver::Picture picture;
  picture.data = librevenge::RVNGBinaryData(data, size);
  {
    pubserver::CairoDevice device(pdf);
    pubserver::draw_picture(device, picture, {18, 18, 108, 72}, page);
  }
  cairo_surface_finish(pdf);
  cairo_surface_destroy(pdf);
  return 0;
}
