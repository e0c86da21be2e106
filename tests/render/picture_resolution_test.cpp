// The size a bitmap says it is, read from its header: what a texture is tiled at.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/paint/cairo_device.h"
#include "render/paint/picture_resolution.h"
#include "render/paint/shape_painting.h"

namespace pubserver {
namespace {

using Bytes = std::vector<unsigned char>;

void put_big32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}
void put_little(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

uint32_t crc32(const unsigned char* data, std::size_t size) {
  uint32_t crc = 0xffffffff;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A PNG of `width` x `height` pixels made by cairo, with a pHYs chunk of `dots_per_metre`
// after its header where one is given (unit: the metre).
Bytes png(int width, int height, uint32_t dots_per_metre = 0, unsigned char unit = 1) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // Its left half red, its right half blue.
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 0, 0, width / 2.0, height);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_rectangle(cr, width / 2.0, 0, width - width / 2.0, height);
  cairo_fill(cr);
  cairo_destroy(cr);
  Bytes bytes;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<Bytes*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(surface);
  if (dots_per_metre == 0) return bytes;
  Bytes chunk;
  put_big32(chunk, 9);
  for (char c : std::string("pHYs")) chunk.push_back(static_cast<unsigned char>(c));
  put_big32(chunk, dots_per_metre);
  put_big32(chunk, dots_per_metre);
  chunk.push_back(unit);
  put_big32(chunk, crc32(chunk.data() + 4, chunk.size() - 4));
  // After the signature (8 bytes) and IHDR (25).
  bytes.insert(bytes.begin() + 33, chunk.begin(), chunk.end());
  return bytes;
}

// A JFIF JPEG's start, as far as its frame header: enough to be measured, not decoded.
Bytes jpeg(unsigned width, unsigned height, unsigned char units, unsigned density) {
  Bytes out = {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, units};
  for (int i = 0; i < 2; ++i) {
    out.push_back(static_cast<unsigned char>(density >> 8));
    out.push_back(static_cast<unsigned char>(density & 0xff));
  }
  out.insert(out.end(), {0, 0});
  out.insert(out.end(), {0xff, 0xc0, 0x00, 0x11, 8, static_cast<unsigned char>(height >> 8),
                         static_cast<unsigned char>(height), static_cast<unsigned char>(width >> 8),
                         static_cast<unsigned char>(width), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
  return out;
}

// A BMP's file and info headers.
Bytes bmp(int32_t width, int32_t height, uint32_t dots_per_metre) {
  Bytes out = {'B', 'M'};
  put_little(out, 54, 4);
  put_little(out, 0, 4);
  put_little(out, 54, 4);
  put_little(out, 40, 4);
  put_little(out, static_cast<uint32_t>(width), 4);
  put_little(out, static_cast<uint32_t>(height), 4);
  put_little(out, 1, 2);
  put_little(out, 24, 2);
  put_little(out, 0, 4);
  put_little(out, 0, 4);
  put_little(out, dots_per_metre, 4);
  put_little(out, dots_per_metre, 4);
  put_little(out, 0, 4);  // colours used
  put_little(out, 0, 4);  // colours important
  return out;
}

TEST(PictureResolution, ABitmapIsAsLargeAsItsPixelsAtTheResolutionItStates) {
  struct Case {
    const char* name;
    Bytes data;
    double width, height;  // points
  };
  const Case cases[] = {
      // GrafDaniel's page texture: 492 x 246 pixels at 72 to the inch.
      {"a PNG at 72 dpi", png(492, 246, 2835), 492, 246},
      {"a PNG at 144 dpi", png(100, 50, 5669), 50, 25},
      {"a PNG that states none: 96 dpi", png(96, 48), 72, 36},
      {"a PNG stating only its pixels' aspect", png(96, 48, 2835, 0), 72, 36},
      {"a PNG stating an absurd resolution", png(96, 48, 1), 72, 36},
      {"a JPEG in dots per inch", jpeg(300, 150, 1, 300), 72, 36},
      {"a JPEG in dots per centimetre", jpeg(254, 127, 2, 100), 72, 36},
      {"a JPEG stating only its aspect", jpeg(96, 96, 0, 1), 72, 72},
      {"a BMP", bmp(200, 100, 7874), 72, 36},
      {"a BMP drawn top down", bmp(200, -100, 7874), 72, 36},
  };
  for (const Case& c : cases) {
    const auto size = picture_size_in_points(c.data.data(), c.data.size());
    ASSERT_TRUE(size) << c.name;
    EXPECT_NEAR(size->width, c.width, 0.1) << c.name;
    EXPECT_NEAR(size->height, c.height, 0.1) << c.name;
  }
}

TEST(PictureResolution, OtherDataAndCutHeadersHaveNoSize) {
  EXPECT_FALSE(picture_size_in_points(nullptr, 0));
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(picture_size_in_points(gif.data(), gif.size()));
  EXPECT_FALSE(picture_size_in_points(bmp(0, 10, 2835).data(), 54)) << "a BMP without pixels";
  for (const Bytes& whole : {png(10, 10, 2835), jpeg(10, 10, 1, 72), bmp(10, 10, 2835)}) {
    // Every cut is read within its bytes; a header cut short gives no size.
    for (std::size_t cut = 0; cut < 24 && cut < whole.size(); ++cut) {
      const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_FALSE(picture_size_in_points(part.data(), part.size())) << "cut at " << cut;
    }
  }
}

// A texture is tiled at the size its picture says it is, scaled as its shape says: GrafDaniel's
// page came out with its texture stretched over the whole page, a few leaves each a hand high.
TEST(PictureTiles, ATextureRepeatsAtTheSizeItsPictureSaysScaledAsItsShapeSays) {
  // 4 x 4 pixels at 36 to the inch: a tile of 8 points, red then blue; at half scale, 4.
  for (const double scale : {1.0, 0.5}) {
    const Bytes texture = png(4, 4, 1417);
    Picture picture;
    picture.data = librevenge::RVNGBinaryData(texture.data(), texture.size());
    picture.tiled = true;
    picture.tile_scale = TileScale{scale, scale};
    const Box page{0, 0, 64, 16};
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 16);
    {
      CairoDevice device(image);
      draw_picture(device, picture, {0, 0, 64, 16}, page);
    }
    cairo_surface_flush(image);
    const auto red_at = [&](int x) {
      const unsigned char* middle = cairo_image_surface_get_data(image) + 8 * cairo_image_surface_get_stride(image);
      const auto* row = reinterpret_cast<const uint32_t*>(middle);
      return static_cast<int>((row[x] >> 16) & 0xff) - static_cast<int>(row[x] & 0xff);
    };
    const int tile_width = static_cast<int>(8 * scale);
    for (int tile = 0; tile < 64 / tile_width; ++tile) {
      EXPECT_GT(red_at(tile * tile_width + tile_width / 4), 200) << "red half, tile " << tile << ", scale " << scale;
      EXPECT_LT(red_at(tile * tile_width + tile_width * 3 / 4), -200) << "blue half, tile " << tile << ", scale " << scale;
    }
    cairo_surface_destroy(image);
  }
}

}  // namespace
}  // namespace pubserver
