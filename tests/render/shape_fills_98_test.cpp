// The fills of Publisher 98 rectangles and ovals, read from a Contents stream built here:
// a document, a palette, a page and its shapes, each with a fill colour at 0x20 and a fill
// kind at 0x28 (and, where libmspub looks for the kind, a line width that must not count).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contents_builder.h"
#include "render/contents_chunks_2k.h"
#include "render/shape_fills_98.h"

namespace pubserver {
namespace {

constexpr int32_t inch = 914400;  // EMU

struct Shape {
  uint16_t type = 0x05;
  uint32_t colour = 0;
  unsigned char kind = 0;
  uint16_t turn = 0;
  int32_t left = -inch, top = -inch, right = inch, bottom = inch / 2;
};

struct Document {
  uint16_t header_size = 0x0268;  // Publisher 98's; 2000 writes 0x2CD
  int palettes = 1;
  std::vector<Shape> shapes;
};

std::vector<unsigned char> contents(const Document& d) {
  testing::ContentsBuilder b(0x012c);
  b.word(0x0c, d.header_size);
  b.chunk(0x100, 0xff, 0x15, 0x20);
  for (int p = 0; p < d.palettes; ++p) {
    const size_t palette = b.chunk(static_cast<uint16_t>(0x101 + p), 0x100, 0x47, 0xc0);
    // Black, then fixed colour 0x0A (maroon), then the rest white.
    const uint32_t colours[8] = {0x00000000, 0x0000000a, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i) b.dword(palette + 0xa0 + 4 * i, colours[i]);
  }
  b.chunk(0x120, 0x100, 0x14, 0x20);
  uint16_t id = 0x130;
  for (const Shape& s : d.shapes) {
    const size_t shape = b.chunk(id++, 0x120, s.type, 0x46);
    b.word(shape + 4, s.turn);
    b.dword(shape + 6, static_cast<uint32_t>(s.left));
    b.dword(shape + 10, static_cast<uint32_t>(s.top));
    b.dword(shape + 14, static_cast<uint32_t>(s.right));
    b.dword(shape + 18, static_cast<uint32_t>(s.bottom));
    b.dword(shape + 0x20, s.colour);
    b.byte(shape + 0x28, s.kind);
    b.byte(shape + 0x2a, 2);  // a 2-point line, which libmspub takes for a solid fill
  }
  return b.finish();
}

std::vector<ShapeFillOnPage> fills(const Document& d) {
  const auto chunks = read_contents_chunks_2k(contents(d), false);
  if (!chunks) return {};
  return read_shape_fills_98(*chunks);
}

TEST(ShapeFills98, SolidAndNoFillAreReadWithTheirColourAndFrame) {
  Document d;
  d.shapes = {
      {0x05, 0xc0e40001, 2},        // the palette's maroon
      {0x07, 0x20306090, 2},        // an oval in #906030
      {0x05, 0x00000004, 2},        // fixed colour 4, blue
      {0x05, 0xc0e40000, 0},        // no fill
  };
  const auto read = fills(d);
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[0].fill, std::optional<Rgb>(Rgb{128 / 255.0, 0, 0}));
  EXPECT_FALSE(read[0].oval);
  EXPECT_EQ(read[1].fill, std::optional<Rgb>(Rgb{0x90 / 255.0, 0x60 / 255.0, 0x30 / 255.0}));
  EXPECT_TRUE(read[1].oval);
  EXPECT_EQ(read[2].fill, std::optional<Rgb>(Rgb{0, 0, 1}));
  EXPECT_FALSE(read[3].fill);
  for (const ShapeFillOnPage& shape : read) {
    EXPECT_EQ(shape.page_position, 0u);
    EXPECT_DOUBLE_EQ(shape.frame.x, -72);
    EXPECT_DOUBLE_EQ(shape.frame.y, -72);
    EXPECT_DOUBLE_EQ(shape.frame.width, 144);
    EXPECT_DOUBLE_EQ(shape.frame.height, 108);
  }
  EXPECT_TRUE(read[0].behind);
  EXPECT_FALSE(read[1].behind) << "the first shape comes before it";
}

TEST(ShapeFills98, WhatIsNotKnownIsLeftToLibmspub) {
  struct Case {
    const char* name;
    std::function<void(Document&)> change;
  };
  const Case cases[] = {
      {"a tinted palette colour", [](Document& d) { d.shapes[0].colour = 0xc0bc0000; }},
      {"a palette colour beyond the palette", [](Document& d) { d.shapes[0].colour = 0xc0e40009; }},
      {"a palette colour of two palettes", [](Document& d) { d.palettes = 2; }},
      {"a palette colour without a palette", [](Document& d) { d.palettes = 0; }},
      {"a pattern", [](Document& d) { d.shapes[0].kind = 0x16; }},
      {"a turned shape", [](Document& d) { d.shapes[0].turn = 450; }},
      {"a shape without a frame", [](Document& d) { d.shapes[0].right = d.shapes[0].left; }},
      {"a Publisher 2000 document", [](Document& d) { d.header_size = 0x02cd; }},
  };
  for (const Case& c : cases) {
    Document d;
    d.shapes = {{0x05, 0xc0e40001, 2}};
    c.change(d);
    EXPECT_TRUE(fills(d).empty()) << c.name;
  }
}

}  // namespace
}  // namespace pubserver
