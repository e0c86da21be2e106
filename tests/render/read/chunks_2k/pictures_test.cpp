// The pictures of Publisher 2.0 documents, read from a Contents stream built here: a
// document, a page, and a picture whose frame begins at 4 and whose data chunk holds a
// length at 4 and the bytes after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "contents_builder.h"
#include "render/read/chunks_2k/contents_chunks.h"
#include "render/read/chunks_2k/pictures.h"

namespace pubserver {
namespace {

constexpr int32_t inch = 914400;       // EMU
constexpr int32_t centre = 25 * inch;  // where the page's centre lies in object coordinates

struct Document {
  uint16_t version = 0x00c8;  // Publisher 2.0
  int32_t left = centre - inch, top = centre - 2 * inch, right = centre + inch, bottom = centre;
  bool with_data = true;
  uint32_t length = 6;  // of the picture's data
  bool shape_before = false;
};

std::vector<unsigned char> contents(const Document& d) {
  testing::ContentsBuilder b(d.version);
  b.chunk(0x100, 0xff, 0x15, 0x20);
  b.chunk(0x120, 0x100, 0x14, 0x20);
  if (d.shape_before) b.chunk(0x121, 0x120, 0x05, 0x40);
  const size_t picture = b.chunk(0x130, 0x120, 0x02, 0x5e);
  b.dword(picture + 4, static_cast<uint32_t>(d.left));
  b.dword(picture + 8, static_cast<uint32_t>(d.top));
  b.dword(picture + 12, static_cast<uint32_t>(d.right));
  b.dword(picture + 16, static_cast<uint32_t>(d.bottom));
  if (d.with_data) {
    const size_t data = b.chunk(0x131, 0x130, 0x21, 8 + 6);
    b.dword(data + 4, d.length);
    const unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
    for (size_t i = 0; i < 6; ++i) b.byte(data + 8 + i, bytes[i]);
  }
  return b.finish();
}

std::vector<PictureOnPage> pictures(const Document& d) {
  const auto chunks = read_contents_chunks(contents(d), true);
  if (!chunks) return {};
  return read_pictures_2_0(*chunks);
}

TEST(Pictures20, FrameFromItsOwnPlaceAndDataFromItsDataChunk) {
  const auto read = pictures(Document{});
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].page, 0x120);
  EXPECT_TRUE(read[0].behind);
  EXPECT_DOUBLE_EQ(read[0].frame.x, -72);
  EXPECT_DOUBLE_EQ(read[0].frame.y, -144);
  EXPECT_DOUBLE_EQ(read[0].frame.width, 144);
  EXPECT_DOUBLE_EQ(read[0].frame.height, 144);
  ASSERT_EQ(read[0].data.size(), 6u);
  EXPECT_EQ(read[0].data.getDataBuffer()[5], 6);

  Document after_a_shape;
  after_a_shape.shape_before = true;
  ASSERT_EQ(pictures(after_a_shape).size(), 1u);
  EXPECT_FALSE(pictures(after_a_shape)[0].behind);
}

TEST(Pictures20, WhatCannotBeReadIsLeftOut) {
  struct Case {
    const char* name;
    std::function<void(Document&)> change;
  };
  const Case cases[] = {
      {"a picture without data", [](Document& d) { d.with_data = false; }},
      {"data longer than its chunk", [](Document& d) { d.length = 7; }},
      {"no data", [](Document& d) { d.length = 0; }},
      {"a frame turned inside out", [](Document& d) { std::swap(d.left, d.right); }},
      {"a Publisher 97 document, whose frame libmspub reads right", [](Document& d) { d.version = 0x012c; }},
  };
  for (const Case& c : cases) {
    Document d;
    c.change(d);
    EXPECT_TRUE(pictures(d).empty()) << c.name;
  }
}

// libmspub's misplaced copy of a picture read here is taken away in the stream it reads: the
// picture's data chunk becomes its own parent, and nothing else changes.
TEST(Pictures20, TheirDataIsTakenFromLibmspubsPictures) {
  const auto chunks = read_contents_chunks(contents(Document{}), true);
  ASSERT_TRUE(chunks);
  std::vector<unsigned char> out = chunks->bytes;
  ASSERT_TRUE(detach_pictures_read_2_0(*chunks, read_pictures_2_0(*chunks), out));
  const auto reread = read_contents_chunks(out, true);
  ASSERT_TRUE(reread);
  ASSERT_TRUE(reread->find(0x131));
  EXPECT_EQ(reread->find(0x131)->parent, 0x131);
  EXPECT_EQ(reread->find(0x130)->parent, 0x120) << "the picture stays on its page";
  const std::size_t parent_at = chunks->find(0x131)->entry + chunk_entry_parent;
  out[parent_at] = chunks->bytes[parent_at];
  out[parent_at + 1] = chunks->bytes[parent_at + 1];
  EXPECT_EQ(out, chunks->bytes);

  // A picture not read here keeps its data.
  Document later;
  later.version = 0x012c;
  const auto chunks_97 = read_contents_chunks(contents(later), true);
  ASSERT_TRUE(chunks_97);
  std::vector<unsigned char> unchanged = chunks_97->bytes;
  EXPECT_FALSE(detach_pictures_read_2_0(*chunks_97, read_pictures_2_0(*chunks_97), unchanged));
  EXPECT_EQ(unchanged, chunks_97->bytes);
}

}  // namespace
}  // namespace pubserver
