#include "picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jpeg_header.h"
#include "picture_png.h"
#include "render/pdf/page_canvas.h"
#include "render/paint/wmf/wmf_picture.h"

namespace pubserver {

namespace {

struct LoaderRelease {
  void operator()(GdkPixbufLoader* loader) const {
    // A loader must be closed before its last reference goes, or GdkPixbuf warns.
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
  }
};

struct SizeLimit {
  int max_width;
  int max_height;
};

// The size a picture of `width` x `height` pixels is decoded at: its own, or scaled down to
// fit the limit, its proportions kept.
std::pair<int, int> decoded_size(int width, int height, const SizeLimit& limit) {
  if (width <= limit.max_width && height <= limit.max_height) return {width, height};
  const double scale = std::min(static_cast<double>(limit.max_width) / width,
                                static_cast<double>(limit.max_height) / height);
  return {std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
}

void limit_size(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  const auto* limit = static_cast<const SizeLimit*>(data);
  if (width <= 0 || height <= 0) return;
  if (width <= limit->max_width && height <= limit->max_height) return;
  const auto [scaled_width, scaled_height] = decoded_size(width, height, *limit);
  gdk_pixbuf_loader_set_size(loader, scaled_width, scaled_height);
}

const char* loader_type(PictureFormat format) {
  switch (format) {
    case PictureFormat::png: return "png";
    case PictureFormat::jpeg: return "jpeg";
    case PictureFormat::gif: return "gif";
    case PictureFormat::bmp: return "bmp";
    case PictureFormat::tiff: return "tiff";
    default: return nullptr;
  }
}

SurfacePtr surface_from_pixbuf(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3 || channels > 4) return nullptr;
  SurfacePtr surface(cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  const int source_stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int target_stride = cairo_image_surface_get_stride(surface.get());
  const guchar* source = gdk_pixbuf_read_pixels(pixbuf);
  unsigned char* target = cairo_image_surface_get_data(surface.get());
  for (int y = 0; y < height; ++y) {
    const guchar* in = source + static_cast<std::ptrdiff_t>(y) * source_stride;
    auto* out = reinterpret_cast<uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * target_stride);
    for (int x = 0; x < width; ++x, in += channels) {
      const uint32_t a = alpha ? in[3] : 255;
      // cairo wants premultiplied alpha.
      const uint32_t r = (in[0] * a + 127) / 255;
      const uint32_t g = (in[1] * a + 127) / 255;
      const uint32_t b = (in[2] * a + 127) / 255;
      out[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

SurfacePtr decode_with_pixbuf(PictureFormat format, const unsigned char* data, std::size_t size, int max_width,
                              int max_height) {
  std::unique_ptr<GdkPixbufLoader, LoaderRelease> loader(gdk_pixbuf_loader_new_with_type(loader_type(format), nullptr));
  if (!loader) return nullptr;
  SizeLimit limit{max_width, max_height};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(limit_size), &limit);
  constexpr std::size_t chunk = 1 << 16;
  for (std::size_t offset = 0; offset < size; offset += chunk) {
    if (!gdk_pixbuf_loader_write(loader.get(), data + offset, std::min(chunk, size - offset), nullptr)) {
      return nullptr;
    }
  }
  GdkPixbufLoader* open_loader = loader.release();
  const bool closed = gdk_pixbuf_loader_close(open_loader, nullptr);
  SurfacePtr surface;
  if (GdkPixbuf* pixbuf = closed ? gdk_pixbuf_loader_get_pixbuf(open_loader) : nullptr) {
    surface = surface_from_pixbuf(pixbuf);
  }
  g_object_unref(open_loader);
  return surface;
}

// Hands cairo a copy of `bytes` as the image's mime data of `type`; cairo frees it with the
// image's last snapshot, which a PDF surface may keep until the document ends.
void attach_mime_data(cairo_surface_t* image, const char* type, const void* bytes, std::size_t size) {
  void* copy = g_memdup2(bytes, size);
  if (cairo_surface_set_mime_data(image, type, static_cast<const unsigned char*>(copy), size, g_free, copy) !=
      CAIRO_STATUS_SUCCESS) {
    g_free(copy);  // cairo takes ownership only when it succeeds
  }
}

// A PDF's DCT filter draws grey and colour JPEGs as they are; a CMYK one is often stored
// inverted (Adobe's way), which only its decoded pixels show correctly.
bool pdf_draws_jpeg_as_is(const JpegHeader& header) {
  return header.bits == 8 && (header.components == 1 || header.components == 3);
}

bool pdf_draws_jpeg_as_is(const unsigned char* data, std::size_t size) {
  const std::optional<JpegHeader> header = read_jpeg_header(data, size);
  return header && pdf_draws_jpeg_as_is(*header);
}

// What a PDF's page keeps of the pictures drawn on it until the page is written.
struct PicturesOfPage {
  // How often each picture was drawn on the page.
  std::map<std::string, int> drawn;
  // The JPEGs carried as their own bytes. cairo records a page and writes it when the page
  // ends, and copies for its record an image finished before then: a stand-in's untouched
  // memory would be made resident, four bytes a pixel, until the page is written.
  std::vector<SurfacePtr> carried;
};

// The page's record, made with the page's first picture; nothing where it cannot be attached.
PicturesOfPage* pictures_of(cairo_surface_t* page) {
  if (auto* found = static_cast<PicturesOfPage*>(cairo_surface_get_user_data(page, &page_data_key))) return found;
  auto* made = new PicturesOfPage;
  if (cairo_surface_set_user_data(page, &page_data_key, made,
                                  [](void* pictures) { delete static_cast<PicturesOfPage*>(pictures); }) !=
      CAIRO_STATUS_SUCCESS) {
    delete made;
    return nullptr;
  }
  return made;
}

bool starts_with(const unsigned char* data, std::size_t size, const char* magic, std::size_t length) {
  return size >= length && std::memcmp(data, magic, length) == 0;
}

}  // namespace

PictureFormat sniff_picture_format(const unsigned char* data, std::size_t size) {
  if (starts_with(data, size, "\x89PNG\r\n\x1a\n", 8)) return PictureFormat::png;
  if (starts_with(data, size, "\xff\xd8\xff", 3)) return PictureFormat::jpeg;
  if (starts_with(data, size, "GIF87a", 6) || starts_with(data, size, "GIF89a", 6)) return PictureFormat::gif;
  if (starts_with(data, size, "BM", 2) && size > 26) return PictureFormat::bmp;
  if (starts_with(data, size, "II*\0", 4) || starts_with(data, size, "MM\0*", 4)) return PictureFormat::tiff;
  // A placeable metafile, or a bare one: type 1 (memory) or 2 (disk), header of 9 words.
  if (starts_with(data, size, "\xd7\xcd\xc6\x9a", 4)) return PictureFormat::wmf;
  if ((starts_with(data, size, "\x01\x00\x09\x00", 4) || starts_with(data, size, "\x02\x00\x09\x00", 4)) &&
      size >= 18) {
    return PictureFormat::wmf;
  }
  return PictureFormat::unknown;
}

SurfacePtr jpeg_stand_in(const unsigned char* data, std::size_t size, int max_width, int max_height) {
  if (!data || max_width < 1 || max_height < 1) return nullptr;
  const std::optional<JpegHeader> header = read_jpeg_header(data, size);
  if (!header || header->fill_bytes || !pdf_draws_jpeg_as_is(*header) ||
      !jpeg_runs_to_its_end(data, size)) {
    return nullptr;
  }
  const auto [width, height] = decoded_size(header->width, header->height, SizeLimit{max_width, max_height});
  // Never drawn on: its memory is asked for and left untouched, so the system gives it none.
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return surface;
}

SurfacePtr decode_picture(const unsigned char* data, std::size_t size, int max_width, int max_height) {
  if (!data || size == 0 || max_width < 1 || max_height < 1) return nullptr;
  const PictureFormat format = sniff_picture_format(data, size);
  switch (format) {
    case PictureFormat::unknown:
      return nullptr;
    case PictureFormat::wmf:
      return decode_wmf(data, size, max_width, max_height);
    case PictureFormat::png:
      // gdk-pixbuf holds a PNG at its own size before scaling it; read by rows, only the
      // drawn size is held. Interlaced rows come in passes over the whole picture.
      if (png_read_by_rows(data, size)) return decode_png(data, size, max_width, max_height);
      return decode_with_pixbuf(format, data, size, max_width, max_height);
    default:
      return decode_with_pixbuf(format, data, size, max_width, max_height);
  }
}

void describe_picture_source(cairo_t* cr, cairo_surface_t* image, const unsigned char* data, std::size_t size,
                             bool pixels_as_decoded, const std::string& variant) {
  cairo_surface_t* page = cairo_get_target(cr);
  if (!image || !data || size == 0 || cairo_surface_get_type(page) != CAIRO_SURFACE_TYPE_PDF ||
      cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    return;
  }
  PicturesOfPage* pictures = pictures_of(page);
  if (!pictures) return;
  if (pixels_as_decoded && sniff_picture_format(data, size) == PictureFormat::jpeg && pdf_draws_jpeg_as_is(data, size)) {
    attach_mime_data(image, CAIRO_MIME_TYPE_JPEG, data, size);
    pictures->carried.emplace_back(cairo_surface_reference(image));
  }
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, data, size);
  if (!digest) return;
  std::string identity = std::string(digest) + ' ' + std::to_string(cairo_image_surface_get_width(image)) + 'x' +
                         std::to_string(cairo_image_surface_get_height(image)) + ' ' + variant;
  g_free(digest);
  // cairo 1.16 names an image in a page's resources once for every time it is drawn there, and
  // a name given twice is a damaged PDF: the same picture drawn again on one page is another
  // image, while its first drawing on every page is the same one.
  identity += " #" + std::to_string(pictures->drawn[identity]++);
  attach_mime_data(image, CAIRO_MIME_TYPE_UNIQUE_ID, identity.data(), identity.size());
}

}  // namespace pubserver
