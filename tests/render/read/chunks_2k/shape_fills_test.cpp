// The fills and outlines of Publisher 98 rectangles and ovals, read from a Contents stream
// built here: a document, a palette, a page and its shapes, each with a fill colour at 0x20,
// a fill kind at 0x28 (where libmspub looks for the kind, the first line's width, which must
// not count) and its lines: the first at 0x2A, a rectangle's others at 0x35, 0x3B and 0x41.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contents_builder.h"
#include "render/read/chunks_2k/contents_chunks.h"
#include "render/read/chunks_2k/shape_fills.h"

namespace pubserver {
namespace {

constexpr int32_t inch = 914400;  // EMU

struct Line {
  unsigned char width = 0;
  uint32_t colour = 0;
};

struct Shape {
  uint16_t type = 0x05;
  uint32_t colour = 0;
  unsigned char kind = 0;
  uint16_t turn = 0;
  int32_t left = -inch, top = -inch, right = inch, bottom = inch / 2;
  Line first{2, 0};  // a black 2-point line, which libmspub takes for a solid fill
  Line others[3] = {};
  uint16_t border = 0xfffe;  // no picture border
  std::size_t length = 0;    // as Publisher 98 writes it: 0x46 for a rectangle, 0x31 for an oval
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
    const size_t length = s.length ? s.length : s.type == 0x07 ? 0x31 : 0x46;
    const size_t shape = b.chunk(id++, 0x120, s.type, length);
    b.word(shape + 4, s.turn);
    b.dword(shape + 6, static_cast<uint32_t>(s.left));
    b.dword(shape + 10, static_cast<uint32_t>(s.top));
    b.dword(shape + 14, static_cast<uint32_t>(s.right));
    b.dword(shape + 18, static_cast<uint32_t>(s.bottom));
    b.dword(shape + 0x20, s.colour);
    b.byte(shape + 0x28, s.kind);
    auto line = [&](size_t at, const Line& l) {
      if (at + 5 > length) return;
      b.byte(shape + at, l.width);
      b.dword(shape + at + 1, l.colour);
    };
    line(0x2a, s.first);
    if (length >= 0x33) b.word(shape + 0x31, s.border);
    const size_t others_at[] = {0x35, 0x3b, 0x41};
    for (int i = 0; i < 3; ++i) line(others_at[i], s.others[i]);
  }
  return b.finish();
}

std::vector<ShapeFillOnPage> fills(const Document& d) {
  const auto chunks = read_contents_chunks(contents(d), false);
  if (!chunks) return {};
  return read_shape_fills(*chunks);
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
    EXPECT_EQ(shape.page, 0x120);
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
    bool outline_read;  // else nothing is read of the shape
  };
  const Case cases[] = {
      {"a tinted palette colour", [](Document& d) { d.shapes[0].colour = 0xc0bc0000; }, true},
      {"a palette colour beyond the palette", [](Document& d) { d.shapes[0].colour = 0xc0e40009; }, true},
      {"a palette colour of two palettes", [](Document& d) { d.palettes = 2; }, true},
      {"a palette colour without a palette", [](Document& d) { d.palettes = 0; }, true},
      {"a pattern", [](Document& d) { d.shapes[0].kind = 0x16; }, true},
      {"a turned shape", [](Document& d) { d.shapes[0].turn = 450; }, false},
      {"a shape without a frame", [](Document& d) { d.shapes[0].right = d.shapes[0].left; }, false},
      {"a Publisher 2000 document", [](Document& d) { d.header_size = 0x02cd; }, false},
      {"an unknown fill and an unknown line", [](Document& d) {
         d.shapes[0].kind = 0x16;
         d.shapes[0].first.colour = 0xc0bc0000;
       }, false},
  };
  for (const Case& c : cases) {
    Document d;
    d.shapes = {{0x05, 0xc0e40001, 2}};
    c.change(d);
    const auto read = fills(d);
    if (!c.outline_read) {
      EXPECT_TRUE(read.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(read.size(), 1u) << c.name;
    EXPECT_FALSE(read[0].fill_read) << c.name;
    EXPECT_TRUE(read[0].outline) << c.name;
  }
}

bool same(const std::optional<std::vector<ShapeLine98>>& read, const std::vector<ShapeLine98>& expected) {
  if (!read || read->size() != expected.size()) return false;
  for (size_t i = 0; i < expected.size(); ++i) {
    if ((*read)[i].width != expected[i].width) return false;
    if (expected[i].width > 0 && (*read)[i].colour != expected[i].colour) return false;
  }
  return true;
}

// Each side in its own width and colour: the first where libmspub reads 2 bytes later, a
// rectangle's others where it reads them too. A line whose width or colour is not known leaves
// the whole outline to libmspub, the fill still read; a shape too short to hold its lines too.
TEST(ShapeFills98, OutlinesAreReadSideBySide) {
  const Rgb black{0, 0, 0}, maroon{128 / 255.0, 0, 0}, blue{0, 0, 1}, brown{0x90 / 255.0, 0x60 / 255.0, 0x30 / 255.0};
  struct Case {
    const char* name;
    std::function<void(Shape&)> change;
    std::optional<std::vector<ShapeLine98>> outline;
  };
  const Case cases[] = {
      {"a rectangle of four sides",
       [](Shape& s) {
         s.first = {2, 0xc0e40001};
         s.others[0] = {4, 0x00000004};
         s.others[1] = {1, 0x20306090};
         s.others[2] = {0, 0xc0bc0001};  // no line: its colour does not count
       },
       std::vector<ShapeLine98>{{2, maroon}, {4, blue}, {1, brown}, {0, black}}},
      {"an oval's one line", [](Shape& s) { s.type = 0x07; s.first = {3, 0x00000004}; }, std::vector<ShapeLine98>{{3, blue}}},
      {"no line", [](Shape& s) { s.first = {}; }, std::vector<ShapeLine98>{{0, black}, {0, black}, {0, black}, {0, black}}},
      {"a picture border, not read", [](Shape& s) {
         s.border = 0;
         s.first = {0x21, 0};
         for (Line& l : s.others) l = {0x21, 0};
       }, std::vector<ShapeLine98>{{0, black}, {0, black}, {0, black}, {0, black}}},
      {"a tinted colour of the first line", [](Shape& s) { s.first.colour = 0xc0bc0001; }, std::nullopt},
      {"a tinted colour of another side", [](Shape& s) { s.others[1] = {2, 0xc0320002}; }, std::nullopt},
      {"a width in libmspub's quarter points", [](Shape& s) { s.first.width = 0x85; }, std::nullopt},
      {"a rectangle too short for its other sides", [](Shape& s) { s.length = 0x44; }, std::nullopt},
      {"an oval too short for its line's colour", [](Shape& s) { s.type = 0x07; s.length = 0x2d; }, std::nullopt},
  };
  for (const Case& c : cases) {
    Document d;
    d.shapes = {{0x05, 0x00000004, 2}};
    c.change(d.shapes[0]);
    const auto read = fills(d);
    ASSERT_EQ(read.size(), 1u) << c.name;
    EXPECT_EQ(read[0].fill, std::optional<Rgb>(blue)) << c.name << ": the fill is read whatever the lines hold";
    if (c.outline) {
      EXPECT_TRUE(same(read[0].outline, *c.outline)) << c.name;
    } else {
      EXPECT_FALSE(read[0].outline) << c.name;
    }
  }
}

}  // namespace
}  // namespace pubserver
