// Metafile pictures drawn as vectors: where they land, what they look like, what makes the
// player leave a picture to the bitmap path, and damaged metafiles.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image_canvas.h"
#include "metafile_builder.h"
#include "pdf_tools.h"
#include "picture_images.h"
#include "property_lists.h"
#include "hand_driven_adapter.h"
#include "render/paint/picture.h"
#include "render/paint/cairo_device.h"
#include "render/paint/shape_painting.h"
#include "render/paint/wmf/wmf_dib.h"
#include "render/paint/wmf/wmf_player.h"
#include "scratch_folder.h"

namespace pubserver {
namespace {

using namespace testing;


// Tells whether the vector player accepts the metafile; what it draws goes onto a throwaway image.
// The tests assert this before looking at pixels, because a refused picture is drawn by the bitmap
// path and could pass their checks without the player.
bool plays_as_vectors(const std::vector<unsigned char>& bytes) {
  // The frame is in points and the player also wants its size in pixels: 144 points are 2 inches,
  // so 2 x picture_dots_per_inch.
  const int width = static_cast<int>(frame_width / 72.0 * picture_dots_per_inch);
  const int height = static_cast<int>(frame_height / 72.0 * picture_dots_per_inch);
  Image image = green_image();
  cairo_t* cr = cairo_create(image.get());
  const bool played = draw_wmf_as_vectors(cr, bytes.data(), bytes.size(), frame_width, frame_height, width, height);
  cairo_destroy(cr);
  return played;
}

TEST(MetafileVectors, FilledPolygonShowsItsColourInsideAndNothingOutside) {
  // A red triangle over the painter's green shape: its inside is red, and around it the
  // green shows through, with no ground of the metafile's own.
  const auto triangle = metafile(with_window({null_pen(), select(0), brush(rgb(255, 0, 0)), select(1),
                                              polygon({{0, 0}, {100, 0}, {0, 100}})}));
  ASSERT_TRUE(plays_as_vectors(triangle));
  testing::ImageCanvas canvas;
  HandDrivenAdapter painter(canvas);
  painter.startDocument({});
  painter.startPage(testing::page(2, 1));
  painter.setStyle(testing::solid_fill("#00ff00"));
  // One outline covers the whole 2 by 1 inch page and serves both shapes, so any green left in the
  // result shows through the picture itself.
  librevenge::RVNGPropertyList whole;
  whole.insert("svg:points", testing::points({{0, 0}, {2, 0}, {2, 1}, {0, 1}}));
  painter.drawPolygon(whole);
  librevenge::RVNGPropertyList fill;
  fill.insert("draw:fill", "bitmap");
  fill.insert("draw:fill-image", librevenge::RVNGBinaryData(triangle.data(), triangle.size()));
  fill.insert("librevenge:mime-type", "image/wmf");
  fill.insert("style:repeat", "stretch");
  fill.insert("draw:stroke", "none");
  painter.setStyle(fill);
  painter.drawPolygon(whole);
  painter.endPage();
  painter.endDocument();
  // The page is 144 by 72 pixels. Pixel (20, 10) lies 0.14 of the way along both sides, a sum of
  // 0.28, under the 1 that marks the long side; (120, 60) gives 0.83 twice, 1.67, beyond it.
  const testing::Rgba inside = canvas.pixel(0, 20, 10);
  const testing::Rgba outside = canvas.pixel(0, 120, 60);
  EXPECT_TRUE(inside.red > 215 && inside.green < 40 && inside.blue < 40) << "inside the triangle";
  EXPECT_TRUE(outside.green > 215 && outside.red < 40 && outside.blue < 40) << "beyond the triangle's long side";
}

TEST(MetafileVectors, PlacedAsTheBitmapPathPlacesThem) {
  // The vector drawing lands where libwmf's bitmap of the same metafile lands, whatever
  // rule frames the picture (its placeable header, a window it fills, or the drawing
  // itself when its window is mostly empty) and however the window maps its units.
  struct Case {
    const char* name;
    std::vector<unsigned char> wmf;
  };
  // Puts the records that set up the mapping ahead of the square. The pen is the first object
  // created and the brush the second, hence slots 0 and 1 in the selects.
  const auto red_square = [](std::vector<Record> mapping, int16_t from, int16_t to) {
    std::vector<Record> records = std::move(mapping);
    for (Record r : {null_pen(), select(0), brush(rgb(255, 0, 0)), select(1), rectangle(from, from, to, to)}) {
      records.push_back(r);
    }
    return records;
  };
  const Case cases[] = {
      {"placeable, square in the middle half", metafile(red_square({window_origin(0, 0), window_extent(100, 100)}, 25, 75))},
      {"bare, square filling its window",
       metafile(red_square({window_origin(0, 0), window_extent(1000, 1000)}, 0, 1000), false)},
      {"bare, square in a tenth of its window",
       metafile(red_square({window_origin(0, 0), window_extent(1000, 1000)}, 450, 550), false)},
      {"anisotropic window with a viewport",
       metafile(red_square({{0x0103, {8}}, window_origin(0, 0), window_extent(100, 100), {0x020e, {200, 300}}}, 10, 60),
                false)},
  };
  for (const Case& c : cases) {
    // If the player refused a case, drawn() would give the bitmap path's picture and the
    // comparison below would set that path against itself.
    ASSERT_TRUE(plays_as_vectors(c.wmf)) << c.name;
    const Area vector = area_of(drawn(c.wmf), red);
    const Area bitmap = area_of(drawn_as_bitmap(c.wmf), red);
    // Two pictures without any red would agree on every edge, so the bitmap has to show a real
    // square first.
    ASSERT_GT(bitmap.count, 100) << c.name;
    // One pixel of slack on each edge, since the two paths may round and smooth an edge
    // differently.
    EXPECT_NEAR(vector.left, bitmap.left, 1) << c.name;
    EXPECT_NEAR(vector.right, bitmap.right, 1) << c.name;
    EXPECT_NEAR(vector.top, bitmap.top, 1) << c.name;
    EXPECT_NEAR(vector.bottom, bitmap.bottom, 1) << c.name;
  }
}

TEST(MetafileVectors, WindowWithUpwardYIsDrawnTheRightWayUp) {
  // A window whose y axis points up (a negative extent): what it puts at large y is on top.
  const auto wmf = metafile({{0x0103, {8}}, window_origin(0, 100), window_extent(100, -100), null_pen(), select(0),
                             brush(rgb(255, 0, 0)), select(1), rectangle(0, 0, 100, 50), brush(rgb(0, 0, 255)), select(2),
                             rectangle(0, 50, 100, 100)},
                            false);
  ASSERT_TRUE(plays_as_vectors(wmf));
  const Image image = drawn(wmf);
  // The origin puts y = 100 at the top edge and the extent of -100 counts down to 0 at the bottom.
  // The blue rectangle, y from 50 to 100, therefore fills the upper half, and the red one the
  // lower.
  EXPECT_TRUE(close_to(pixel(image, 72, 10), blue));
  EXPECT_TRUE(close_to(pixel(image, 72, 62), red));
}

TEST(MetafileVectors, PdfKeepsPathsAndTextInsteadOfABitmap) {
  const auto wmf = metafile(with_window({null_pen(), select(0), brush(rgb(0, 0, 255)), select(1), rectangle(0, 0, 100, 40),
                                         font(-20, "Arial"), select(2), {0x0102, {1}}, {0x0209, {0, 0}},
                                         text_out(5, 50, "Vector words")}));
  ASSERT_TRUE(plays_as_vectors(wmf));
  testing::ScratchFolder folder;
  const std::string path = folder.file("picture.pdf");
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 300, 200);
  const Box frame{20, 20, 200, 150};
  {
    // The device lives in a block of its own so that it is gone before the surface it draws on is
    // destroyed.
    CairoDevice device(surface);
    draw_picture(device, picture_of(wmf), frame, Box{0, 0, 300, 200});
  }
  // Destroying the surface finishes the PDF, which must be complete on disk before the tools below
  // read it.
  cairo_surface_destroy(surface);
  const testing::ToolResult text = testing::run_tool("pdftotext " + testing::quoted(path) + " -");
  // pdftotext finds the words only if they were written as text; drawn as outlines or inside a
  // bitmap they would be missing.
  EXPECT_NE(text.output.find("Vector words"), std::string::npos) << text.output;
  const testing::ToolResult images = testing::run_tool("pdfimages -list " + testing::quoted(path));
  // pdfimages lists each bitmap in the file on a row of type "image", so the picture must have
  // added none.
  EXPECT_EQ(images.output.find("image "), std::string::npos) << images.output;
}

TEST(MetafileVectors, WhatThePlayerCannotDrawIsDrawnByTheBitmapPathUnchanged) {
  struct Case {
    const char* name;
    std::vector<Record> records;
  };
  // The records put before each case fill object slots 0 and 1, so an object that a case creates
  // lands in slot 2, the one it selects.
  const Case cases[] = {
      {"exclusive-or pen", {{0x0104, {7}}}},
      {"hatched brush", {brush(rgb(0, 0, 255), 2), select(2)}},
      {"colour from the palette", {brush(0x01000003), select(2)}},
      {"region selected as the clip", {{0x06ff, {0, 6, 0, 0, 0, 0, 0, 0, 10, 10, 50, 50}}, select(2)}},
      {"escape that is not a comment", {{0x0626, {0x1000, 0}}}},
      {"pattern fill through a raster operation", {{0x061d, {0x0021, 0x00f0, 20, 20, 0, 0}}}},
      {"bitmap combined with what lies below", {stretch_dib({{0xff0000}}, 0, 0, 50, 50, 0x008800c6)}},
  };
  for (const Case& c : cases) {
    // Something drawable comes first: a refusal met later must leave the page as it was.
    std::vector<Record> records = {window_origin(0, 0), window_extent(100, 100), null_pen(), select(0),
                                   brush(rgb(255, 0, 0)), select(1), rectangle(0, 0, 20, 20)};
    records.insert(records.end(), c.records.begin(), c.records.end());
    // Another rectangle follows the refused record, so a player that merely skipped that record
    // would go on to draw this one.
    records.push_back(rectangle(25, 25, 75, 75));
    const auto wmf = metafile(records);
    Image untouched = green_image();
    cairo_t* cr = cairo_create(untouched.get());
    EXPECT_FALSE(draw_wmf_as_vectors(cr, wmf.data(), wmf.size(), frame_width, frame_height, 400, 200)) << c.name;
    cairo_destroy(cr);
    // The image starts all green, so a full count of green pixels proves that the red rectangle
    // ahead of the refused record never reached it.
    EXPECT_EQ(area_of(untouched, green).count, frame_width * frame_height) << c.name << ": drawn before refusing";
    const Image ours = drawn(wmf);
    const Image bitmap = drawn_as_bitmap(wmf);
    int different = 0;
    for (int y = 0; y < frame_height; ++y) {
      for (int x = 0; x < frame_width; ++x) different += pixel(ours, x, y) != pixel(bitmap, x, y) ? 1 : 0;
    }
    // After a refusal both images come from the bitmap path, so they must match exactly, with no
    // tolerance for edges.
    EXPECT_EQ(different, 0) << c.name;
  }
}

TEST(MetafileVectors, SavedStateBringsBackBrushAndClip) {
  // Blue, clipped to the left half, inside a saved state; after RestoreDC the red brush
  // and the whole frame are back.
  const auto wmf = metafile(with_window({null_pen(), select(0), brush(rgb(255, 0, 0)), select(1), {0x001e, {}},
                                         brush(rgb(0, 0, 255)), select(2), {0x0416, {100, 50, 0, 0}},
                                         rectangle(0, 0, 100, 50), {0x0127, {0xffff}}, rectangle(0, 50, 100, 100)}));
  // The blue rectangle spans the full width, so only the clip can keep it out of the right half.
  // The last rectangle selects no brush and relies on the restore for its red.
  ASSERT_TRUE(plays_as_vectors(wmf));
  const Image image = drawn(wmf);
  EXPECT_TRUE(close_to(pixel(image, 30, 15), blue)) << "top left: blue, inside the clip";
  EXPECT_TRUE(close_to(pixel(image, 110, 15), green)) << "top right: clipped away";
  EXPECT_TRUE(close_to(pixel(image, 30, 55), red)) << "bottom left: red after the restore";
  EXPECT_TRUE(close_to(pixel(image, 110, 55), red)) << "bottom right: the clip went with the restore";
}

TEST(MetafileVectors, BitmapRowsKeepTheirOrder) {
  // Bitmaps store their bottom row first: a picture red on top and blue below stays so.
  const auto wmf = metafile(with_window({stretch_dib({{red, red}, {blue, blue}}, 0, 0, 100, 100)}));
  ASSERT_TRUE(plays_as_vectors(wmf));
  const Image image = drawn(wmf);
  // The rows are given top first, red then blue. Were their stored order not turned round again,
  // blue would be up here.
  EXPECT_TRUE(close_to(pixel(image, 72, 10), red));
  EXPECT_TRUE(close_to(pixel(image, 72, 62), blue));
}

TEST(MetafileVectors, DamagedMetafilesAreRefusedWithoutReadingPastThem) {
  const auto good = metafile(with_window({null_pen(), select(0), brush(rgb(255, 0, 0)), select(1),
                                          polygon({{0, 0}, {100, 0}, {0, 100}})}));
  // Several cases below are damaged copies of this metafile. It has to play when whole, or their
  // refusal would say nothing about the damage.
  ASSERT_TRUE(plays_as_vectors(good));
  // The polygon record starts after the placeable header, the metafile header and six
  // records (2 x 5 + 8 + 4 + 7 + 4 words).
  const std::size_t polygon_at = 22 + 18 + 2 * (2 * 5 + 8 + 4 + 7 + 4);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  std::vector<Case> cases;
  {
    auto bytes = good;
    // A record opens with its size in words, 32 bits, low byte first. These two bytes make it
    // 0xffff words, 131070 bytes.
    bytes[polygon_at] = 0xff;  // the record's size runs far past the data
    bytes[polygon_at + 1] = 0xff;
    cases.push_back({"record longer than the file", bytes});
  }
  {
    auto bytes = good;
    // The point count follows the 4-byte size and the 2-byte record type. Its low byte turns 3
    // points into 255, while the record's own size stays true.
    bytes[polygon_at + 6] = 0xff;  // the polygon claims more points than its record holds
    cases.push_back({"point count beyond the record", bytes});
  }
  // The end-of-file record is three words, the 6 bytes cut off here; everything before it is
  // intact.
  cases.push_back({"no end-of-file record", std::vector<unsigned char>(good.begin(), good.end() - 6)});
  // The last argument is the number of objects the header allows for: with 2, the slots are 0 and
  // 1, and 9 lies outside.
  cases.push_back({"object beyond the table", metafile(with_window({brush(rgb(255, 0, 0)), select(9)}), true, 100, 2)});
  // No brush is deleted in between, so the third finds both slots taken.
  cases.push_back({"more objects than the table holds", metafile(with_window({brush(0), brush(0), brush(0)}), true, 100, 2)});
  // The records themselves are in order here; only the header's claim of 60000 objects is out of
  // proportion.
  cases.push_back({"object table of a damaged header", metafile(with_window({brush(0), select(0)}), true, 100, 60000)});
  cases.push_back({"restore without a save", metafile(with_window({{0x0127, {0xffff}}}))});
  cases.push_back({"bitmap rows beyond the record", [&] {
                     Record dib = stretch_dib({{red, red}, {blue, blue}}, 0, 0, 100, 100);
                     // Cuts 4 words, 8 bytes, off the end of the pixels while the bitmap's header
                     // still states two full rows.
                     dib.params.resize(dib.params.size() - 4);
                     return metafile(with_window({dib}));
                   }()});
  cases.push_back({"bitmap of more pixels than allowed", [&] {
                     Record dib = stretch_dib({{red}}, 0, 0, 100, 100);
                     // The bitmap's header starts 11 words into the parameters, and its own size
                     // fills the first two. Width and height follow, two words each, low word
                     // first. Their product is far beyond 32 bits, so a size worked out in 32 bits
                     // would wrap round.
                     dib.params[11 + 2] = 0xffff;  // width 0x7fffffff
                     dib.params[11 + 3] = 0x7fff;
                     dib.params[11 + 4] = 0xffff;  // height 0x7fffffff
                     dib.params[11 + 5] = 0x7fff;
                     return metafile(with_window({dib}));
                   }()});
  for (const Case& c : cases) EXPECT_FALSE(plays_as_vectors(c.bytes)) << c.name;
}

}  // namespace
}  // namespace pubserver
