// The Normal style named for paragraphs that name none, in hand-made text streams: which
// styles change, that the others and the rest of the stream stay as they were, and that a
// damaged stream is left to libmspub untouched.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "render/read/quill_2002/normal_style.h"

namespace pubserver {
namespace {

using Bytes = std::vector<unsigned char>;


uint32_t at32(const Bytes& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

uint16_t at16(const Bytes& bytes, std::size_t at) { return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)); }

// A style: its length, then blocks.
Bytes style(const Bytes& blocks) {
  Bytes out(4 + blocks.size());
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>((out.size() >> (8 * i)) & 0xff);
  for (std::size_t i = 0; i < blocks.size(); ++i) out[4 + i] = blocks[i];
  return out;
}

const Bytes centred = {0x04, 0x12, 0x01, 0x00};          // alignment, a 2-byte value
const Bytes names_style_5 = {0x19, 0x1a, 0x05, 0x00};    // a named style, a 2-byte value
const Bytes spaced = {0x13, 0x22, 0x10, 0x27, 0x00, 0x00};  // space after, a 4-byte value

void set16(Bytes& out, std::size_t at, uint32_t value) {
  out[at] = static_cast<unsigned char>(value & 0xff);
  out[at + 1] = static_cast<unsigned char>((value >> 8) & 0xff);
}

void set32(Bytes& out, std::size_t at, uint32_t value) {
  set16(out, at, value & 0xffff);
  set16(out, at + 2, value >> 16);
}

void set_bytes(Bytes& out, std::size_t at, const Bytes& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) out[at + i] = bytes[i];
}

// A paragraph table of 512 bytes: three paragraphs, the first two sharing a style. Written at
// fixed places, as GCC 12's Release build took growing the buffer for reads past its end.
Bytes paragraph_table(const Bytes& shared, const Bytes& third) {
  Bytes out(512, 0);
  set16(out, 0, 3);
  constexpr std::size_t ends = 8;
  constexpr std::size_t places = ends + 3 * 4;
  constexpr std::size_t first = 100;
  constexpr std::size_t second = 200;
  const uint32_t paragraph_ends[] = {10, 20, 30};
  const std::size_t style_places[] = {first, first, second};
  for (std::size_t i = 0; i < 3; ++i) {
    set32(out, ends + 4 * i, paragraph_ends[i]);
    set16(out, places + 2 * i, static_cast<uint32_t>(style_places[i]));
  }
  set_bytes(out, first, shared);
  set_bytes(out, second, third);
  return out;
}

constexpr std::size_t reference_at = 0x18 + 8;  // the only chunk reference
constexpr std::size_t table_at = 0x100;

// A text stream whose chunk list (at 0x18, as Publisher writes it) holds one chunk: `name`
// at 0x100.
Bytes text_stream(const Bytes& table, const char* name = "FDPP", uint32_t next_list = 0xffffffff) {
  Bytes out(table_at + table.size(), 0);
  set16(out, 0x18, 0x18);
  set16(out, 0x18 + 2, 1);
  set32(out, 0x18 + 4, next_list);
  set16(out, reference_at, 0x18);
  for (std::size_t i = 0; i < 4; ++i) {
    out[reference_at + 2 + i] = static_cast<unsigned char>(name[i]);
    out[reference_at + 12 + i] = static_cast<unsigned char>(name[i]);
  }
  set32(out, reference_at + 8, 1);
  set32(out, reference_at + 16, table_at);
  set32(out, reference_at + 20, static_cast<uint32_t>(table.size()));
  set_bytes(out, table_at, table);
  return out;
}

TEST(NormalStyle, ParagraphsThatNameNoStyleNameTheNormalOne) {
  Bytes shared_blocks = centred;
  shared_blocks.insert(shared_blocks.end(), spaced.begin(), spaced.end());
  const Bytes table = paragraph_table(style(shared_blocks), style(names_style_5));
  const Bytes stream = text_stream(table);
  const auto out = name_normal_style(stream);
  ASSERT_TRUE(out);
  // The old table is where it was, and the reference now names a copy at the stream's end.
  ASSERT_GT(out->size(), stream.size());
  EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + reference_at + 16, out->begin()));
  EXPECT_TRUE(std::equal(stream.begin() + table_at, stream.end(), out->begin() + table_at));
  const std::size_t copy = at32(*out, reference_at + 16);
  EXPECT_EQ(copy, stream.size());
  EXPECT_EQ(at32(*out, reference_at + 20), out->size() - copy);
  // The shared style is added once, after the table's 512 bytes, with the Normal style (0)
  // named after its own blocks; the style that names one stays.
  const std::size_t places = copy + 8 + 3 * 4;
  EXPECT_EQ(at16(*out, places), 512);
  EXPECT_EQ(at16(*out, places + 2), 512);
  EXPECT_EQ(at16(*out, places + 4), 200);
  Bytes expected = shared_blocks;
  expected.insert(expected.end(), {0x19, 0x1a, 0x00, 0x00});
  EXPECT_EQ(Bytes(out->begin() + static_cast<long>(copy + 512), out->end()), style(expected));
}

TEST(NormalStyle, NothingChangesWhereEveryParagraphNamesAStyleOrTheStreamDoesNotHoldTogether) {
  const Bytes named = style(names_style_5);
  Bytes cut_table = paragraph_table(style(centred), named);
  Bytes overlong_style = paragraph_table(style(centred), named);
  overlong_style[100] = 0xf0;  // a style longer than its table
  Bytes too_many = paragraph_table(style(centred), named);
  too_many[0] = 0xff;  // more paragraphs than the table holds
  Bytes looping = text_stream(paragraph_table(style(centred), named), "FDPP", 0x18);
  Bytes cut_stream = text_stream(paragraph_table(style(centred), named));
  cut_stream.resize(table_at + 300);
  struct Case {
    const char* name;
    Bytes stream;
    bool changed;
  };
  const Case cases[] = {
      {"every paragraph names a style", text_stream(paragraph_table(named, named)), false},
      {"a table of characters, not paragraphs", text_stream(paragraph_table(style(centred), named), "FDPC"), false},
      {"a style longer than its table", text_stream(overlong_style), false},
      {"more paragraphs than the table holds", text_stream(too_many), false},
      {"a table cut short by the stream's end", cut_stream, false},
      {"an empty stream", Bytes{}, false},
      {"a chunk list that names itself next", looping, true},
  };
  for (const Case& c : cases) EXPECT_EQ(name_normal_style(c.stream).has_value(), c.changed) << c.name;
}

}  // namespace
}  // namespace pubserver
