// A picture drawn in several frames of a document is decoded for its first two at most, and its
// pixels are shared only where they serve a frame as decoding for that frame would; nothing
// outlives the document.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "picture_images.h"
#include "render/paint/picture_cache.h"
#include "render/paint/shape_painting.h"

namespace pubserver {
namespace {

using Bytes = std::vector<unsigned char>;

// A PNG of `width` x `height` pixels of one colour, made by cairo.
Bytes png(int width, int height, double red = 1, double green = 0, double blue = 0) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, red, green, blue);
  cairo_paint(cr);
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
  return bytes;
}

SurfacePtr shared(const Bytes& bytes, int max_width, int max_height) {
  return decode_picture_shared(bytes.data(), bytes.size(), max_width, max_height);
}

// Whether two images are one decoding's pixels (each drawing has a surface of its own).
bool same_pixels(const SurfacePtr& a, const SurfacePtr& b) {
  return cairo_image_surface_get_data(a.get()) == cairo_image_surface_get_data(b.get());
}

TEST(DocumentPictures, AFrameGetsThePixelsDecodedBeforeWhereTheyServeIt) {
  const Bytes large = png(400, 200);  // decoded smaller than it is
  const Bytes small = png(40, 20);    // decoded whole
  const struct {
    std::string name;
    const Bytes* bytes;
    int first_width, first_height;
    int then_width, then_height;
    bool shared;
  } cases[] = {
      {"the same frame again", &large, 100, 100, 100, 100, true},
      {"a frame a pixel narrower", &large, 100, 100, 99, 100, true},
      {"a frame a pixel wider", &large, 99, 100, 100, 100, true},
      {"a frame twice as wide: more pixels are needed", &large, 100, 100, 200, 200, false},
      {"a frame half as wide: far fewer are needed", &large, 200, 200, 100, 100, false},
      {"a picture decoded whole, in a larger frame", &small, 100, 100, 300, 300, true},
      {"a picture decoded whole, in a frame it does not fit", &small, 100, 100, 20, 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentPictures pictures;
    SurfacePtr once = shared(*c.bytes, c.first_width, c.first_height);
    SurfacePtr first = shared(*c.bytes, c.first_width, c.first_height);
    SurfacePtr then = shared(*c.bytes, c.then_width, c.then_height);
    ASSERT_TRUE(once && first && then);
    EXPECT_FALSE(same_pixels(once, first)) << "a picture drawn once is not kept";
    EXPECT_EQ(same_pixels(first, then), c.shared);
    if (!c.shared) {
      // Decoded for its own frame: as decoding alone makes it.
      SurfacePtr alone = decode_picture(c.bytes->data(), c.bytes->size(), c.then_width, c.then_height);
      EXPECT_EQ(cairo_image_surface_get_width(then.get()), cairo_image_surface_get_width(alone.get()));
    }
  }
}

TEST(DocumentPictures, NothingIsSharedOutsideADocumentOrBeyondItsBound) {
  const Bytes picture = png(40, 20);
  {
    SurfacePtr first = shared(picture, 100, 100);
    SurfacePtr then = shared(picture, 100, 100);
    EXPECT_FALSE(same_pixels(first, then)) << "no document: nothing kept";
  }
  SurfacePtr from_one;
  {
    DocumentPictures pictures;
    shared(picture, 100, 100);
    from_one = shared(picture, 100, 100);
  }
  {
    DocumentPictures pictures;
    shared(picture, 100, 100);
    EXPECT_FALSE(same_pixels(shared(picture, 100, 100), from_one)) << "a document keeps nothing of the one before";
  }
  {
    DocumentPictures pictures;
    const Bytes other = png(40, 20, 0, 0, 1);
    for (const Bytes* bytes : {&picture, &other}) shared(*bytes, 100, 100);
    EXPECT_FALSE(same_pixels(shared(picture, 100, 100), shared(other, 100, 100))) << "other bytes, another picture";
  }
  {
    // 1,000 x 1,000 pixels of four bytes: more than a document keeps of one picture.
    DocumentPictures pictures;
    const Bytes huge = png(1000, 1000);
    shared(huge, 2000, 2000);
    SurfacePtr first = shared(huge, 2000, 2000);
    SurfacePtr then = shared(huge, 2000, 2000);
    ASSERT_TRUE(first && then);
    EXPECT_FALSE(same_pixels(first, then));
  }
}

TEST(DocumentPictures, ARecolouredFrameLeavesTheSharedPixelsAsTheyAre) {
  using namespace pubserver::testing;
  const Bytes bytes = png(8, 8, 0, 0, 0);  // black, which recolouring makes the colour itself
  DocumentPictures pictures;
  Image image = green_image();
  CairoDevice device(image.get());
  Picture plain = picture_of(bytes);
  Picture tinted = plain;
  tinted.recolour = Rgb{0, 0, 1};
  Picture cleared = plain;
  cleared.transparent_colour = Rgb{0, 0, 0};
  // Three frames side by side, each a third of the image: plain, recoloured, cleared, then
  // plain again over the cleared one.
  const double third = frame_width / 3.0;
  const Box page{0, 0, frame_width, frame_height};
  // Drawn twice, the plain picture's pixels are kept for the frames after.
  draw_picture(device, plain, {0, 0, third, frame_height}, page);
  draw_picture(device, plain, {0, 0, third, frame_height}, page);
  draw_picture(device, tinted, {third, 0, third, frame_height}, page);
  draw_picture(device, cleared, {2 * third, 0, third, frame_height}, page);
  EXPECT_TRUE(close_to(pixel(image, 10, 36), 0));
  EXPECT_TRUE(close_to(pixel(image, 58, 36), blue));
  EXPECT_TRUE(close_to(pixel(image, 106, 36), green)) << "cleared of its black: the ground shows";
  draw_picture(device, plain, {2 * third, 0, third, frame_height}, page);
  EXPECT_TRUE(close_to(pixel(image, 106, 36), 0)) << "the shared pixels are still black";
}

}  // namespace
}  // namespace pubserver
