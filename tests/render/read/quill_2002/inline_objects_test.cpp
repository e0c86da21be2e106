// Text boxes set inline in a story, read from hand-made text and Contents streams (which
// object stands at which U+FFFC, its story's text and style, its size) and put into the text
// libmspub hands over; a damaged stream is read safely.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "render/read/quill_2002/inline_objects.h"

namespace pubserver {
namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& out, std::size_t at, uint32_t value) {
  if (out.size() < at + 2) out.resize(at + 2);
  out[at] = static_cast<unsigned char>(value & 0xff);
  out[at + 1] = static_cast<unsigned char>((value >> 8) & 0xff);
}
void put32(Bytes& out, std::size_t at, uint32_t value) {
  put16(out, at, value & 0xffff);
  put16(out, at + 2, value >> 16);
}
void append32(Bytes& out, uint32_t value) { put32(out, out.size(), value); }
// Byte by byte: GCC 12's -Warray-bounds takes vector::insert of a range into a two-byte vector
// for an overflow in optimised builds.
void append(Bytes& out, const Bytes& more) {
  out.reserve(out.size() + more.size());
  for (const unsigned char byte : more) out.push_back(byte);
}

Bytes block(uint8_t id, uint32_t value) {
  Bytes out{id, 0x22};
  append32(out, value);
  return out;
}
// Blocks after a 32-bit length that counts itself.
Bytes counted(const std::vector<Bytes>& blocks) {
  Bytes body;
  for (const Bytes& b : blocks) append(body, b);
  Bytes out;
  append32(out, static_cast<uint32_t>(body.size() + 4));
  append(out, body);
  return out;
}
Bytes nested(uint8_t id, const Bytes& data) {
  Bytes out;
  out.push_back(id);
  out.push_back(0x88);
  append(out, data);
  return out;
}

struct Chunk {
  const char* name;
  uint16_t id;
  Bytes data;
};

// A text stream of the chunks given, listed at 0x18, in their order.
Bytes text_stream(const std::vector<Chunk>& chunks) {
  constexpr std::size_t list = 0x18;
  const std::size_t first_chunk = list + 8 + 24 * chunks.size();
  Bytes out(first_chunk, 0);
  put16(out, list + 2, static_cast<uint32_t>(chunks.size()));
  put32(out, list + 4, 0xffffffff);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const std::size_t at = list + 8 + 24 * i;
    for (std::size_t letter = 0; letter < 4; ++letter) out[at + 2 + letter] = static_cast<unsigned char>(chunks[i].name[letter]);
    put16(out, at + 6, chunks[i].id);
    put32(out, at + 16, static_cast<uint32_t>(out.size()));
    put32(out, at + 20, static_cast<uint32_t>(chunks[i].data.size()));
    append(out, chunks[i].data);
  }
  return out;
}

// A 2002+ Contents stream whose chunks 1, 2, ... hold the blocks given.
Bytes contents_stream(const std::vector<std::vector<Bytes>>& chunks) {
  Bytes out(0x20, 0);
  out[0] = 0xe8;
  out[1] = 0xac;
  out[2] = 0x2c;
  std::vector<uint32_t> offsets{static_cast<uint32_t>(out.size())};
  append(out, counted({}));
  for (const std::vector<Bytes>& blocks : chunks) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    append(out, counted(blocks));
  }
  put32(out, 0x1a, static_cast<uint32_t>(out.size()));
  append32(out, 0);
  std::vector<Bytes> listed;
  for (const uint32_t offset : offsets) listed.push_back(nested(0, counted({block(0x2, 0x21), block(0x4, offset)})));
  Bytes dir{0, 0x90};
  append(dir, counted(listed));
  append(out, dir);
  return out;
}

constexpr uint32_t emus_per_point = 12700;

// Story 9, shown by Contents chunk 1, holds two objects: chunk 2 shows story 20 in bold
// 14-point Courier New, chunk 3 story 21 in the style the text stream's first run gives.
struct Document {
  Bytes quill;
  Bytes contents;
};
Document two_objects() {
  const std::u16string stories[] = {u"Code:\r\ufffc\r\ufffc\r", u"int main()\r", u"return 0;\r"};
  Bytes text;
  for (const std::u16string& story : stories) {
    for (const char16_t unit : story) put16(text, text.size(), unit);
  }
  Bytes lengths;
  append32(lengths, 3);
  append32(lengths, 4);
  for (const std::u16string& story : stories) append32(lengths, static_cast<uint32_t>(story.size()));
  Bytes ids;
  append32(ids, 0);
  append32(ids, 3);
  for (const uint32_t id : {9u, 20u, 21u}) append32(ids, id);
  // Story 9 (the first): places 6 and 8, one more, then the objects' ids.
  Bytes objects;
  for (const uint32_t value : {2u, 4u, 0xff00u, 6u, 8u, 20u, 100u, 101u}) append32(objects, value);
  Bytes fonts;
  append32(fonts, 0);
  append32(fonts, 2);
  fonts.resize(fonts.size() + 12 + 4 * 2, 0);
  for (const std::u16string name : {u"Calibri", u"Courier New"}) {
    put16(fonts, fonts.size(), static_cast<uint32_t>(name.size()));
    for (const char16_t unit : name) put16(fonts, fonts.size(), unit);
    append32(fonts, 0);
  }
  // The character table: story 9 plain, story 20 bold Courier New of 14 points, story 21 plain.
  const Bytes styles[] = {counted({}),
                          counted({block(0x02, 1), block(0x0c, 14 * emus_per_point),
                                   nested(0x24, counted({nested(0x00, counted({block(0x00, 1)}))}))}),
                          counted({})};
  const std::size_t run_units[] = {stories[0].size(), stories[1].size(), stories[2].size()};
  const std::size_t text_at = 0x18 + 8 + 24 * 7;  // the stream's first chunk
  Bytes table;
  put16(table, 0, 3);
  put32(table, 2, 0);
  put16(table, 6, 0);
  std::size_t end = text_at;
  std::size_t place = 8 + 6 * 3;
  for (std::size_t i = 0; i < 3; ++i) {
    end += 2 * run_units[i];
    put32(table, 8 + 4 * i, static_cast<uint32_t>(end));
    put16(table, 8 + 12 + 2 * i, static_cast<uint32_t>(place));
    place += styles[i].size();
  }
  for (const Bytes& style : styles) append(table, style);
  Document document;
  document.quill = text_stream({{"TEXT", 0, text}, {"STRS", 0, lengths}, {"SYID", 0, ids}, {"EOBJ", 0, objects},
                                {"FONT", 0, fonts}, {"FDPC", 0, table}, {"PL  ", 0, Bytes(12, 0)}});
  document.contents = contents_stream({{block(0x27, 9)},
                                       {block(0x0f, 100), block(0x27, 20), block(0xaa, 7626802), block(0xab, 366767)},
                                       {block(0x0f, 101), block(0x27, 21), block(0xaa, 100 * emus_per_point)}});
  return document;
}

TEST(InlineObjectsRead, EachObjectIsReadWithTheStoryItShowsWhereItStands) {
  const Document document = two_objects();
  const auto read = read_inline_objects_2002(document.quill, document.contents);
  ASSERT_EQ(read.size(), 1u);
  ASSERT_TRUE(read.count(1)) << "by the shape that shows the story";
  const std::vector<InlineObject>& objects = read.at(1);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].anchor, 0u);
  EXPECT_EQ(objects[0].text, "int main()") << "its paragraph end gone";
  EXPECT_NEAR(objects[0].width, 600.54, 0.01);
  EXPECT_NEAR(objects[0].height, 28.88, 0.01);
  ASSERT_TRUE(objects[0].size_points);
  EXPECT_DOUBLE_EQ(*objects[0].size_points, 14);
  EXPECT_EQ(objects[0].font_name, "Courier New");
  EXPECT_TRUE(objects[0].bold);
  EXPECT_EQ(objects[1].anchor, 1u);
  EXPECT_EQ(objects[1].text, "return 0;");
  EXPECT_FALSE(objects[1].size_points) << "a style that says nothing of it";
  EXPECT_EQ(objects[1].font_name, "");
  EXPECT_DOUBLE_EQ(objects[1].height, 0);

  // No story shown by a shape, no object chunk: nothing.
  EXPECT_TRUE(read_inline_objects_2002(document.quill, contents_stream({{block(0x27, 20)}})).empty());
  EXPECT_TRUE(read_inline_objects_2002(document.quill, contents_stream({{block(0x27, 9)}})).empty());
}

TEST(InlineObjectsRead, EveryCutAndEveryFlippedByteIsReadSafely) {
  const Document document = two_objects();
  const auto sound = [](const std::map<uint32_t, std::vector<InlineObject>>& read, const std::string& what) {
    for (const auto& [shape, objects] : read) {
      for (const InlineObject& object : objects) {
        EXPECT_LE(object.height, 1728) << what;
        EXPECT_LE(object.text.size(), 64u) << what;
      }
    }
  };
  for (std::size_t length = 0; length < document.quill.size(); ++length) {
    sound(read_inline_objects_2002(Bytes(document.quill.begin(), document.quill.begin() + static_cast<std::ptrdiff_t>(length)),
                                   document.contents),
          "cut to " + std::to_string(length));
  }
  for (std::size_t at = 0; at < document.quill.size(); ++at) {
    Bytes flipped = document.quill;
    flipped[at] ^= 0xff;
    sound(read_inline_objects_2002(flipped, document.contents), "byte " + std::to_string(at));
  }
  for (std::size_t at = 0; at < document.contents.size(); ++at) {
    Bytes flipped = document.contents;
    flipped[at] ^= 0xff;
    sound(read_inline_objects_2002(document.quill, flipped), "contents byte " + std::to_string(at));
  }
}

// The flow's paragraphs as "|"-separated text, runs in 14-point ones marked "[...]", and a
// paragraph of an exact pitch followed by "@" and the pitch.
std::string marked(const TextFlow& flow) {
  std::string out;
  for (const Paragraph& paragraph : flow.paragraphs) {
    if (!out.empty()) out += '|';
    for (const TextRun& run : paragraph.runs) out += run.style.size_points == 14.0 ? '[' + run.text + ']' : run.text;
    if (paragraph.style.line_height_points) out += '@' + std::to_string(static_cast<int>(*paragraph.style.line_height_points));
  }
  return out;
}

TEST(InlineObjectsPut, EachObjectsTextTakesItsPlaceInTheFlow) {
  InlineObject code;
  code.text = "int main()";
  code.size_points = 14;
  code.height = 28.9;
  InlineObject lines = code;
  lines.text = "a\u2028b";
  struct Case {
    const char* name;
    std::vector<std::string> paragraphs;
    std::vector<TextPosition> places;
    std::vector<InlineObject> objects;  // anchors in order
    std::string expected;
    std::size_t put;
  };
  const auto at = [](InlineObject object, std::size_t anchor) {
    object.anchor = anchor;
    return object;
  };
  const Case cases[] = {
      {"alone in its paragraph: a single line as tall as the object", {"Code:", ""}, {{1, 0}}, {at(code, 0)},
       "Code:|[int main()]@34", 1},
      {"alone but for its paragraph's line break", {"\u2028"}, {{0, 0}}, {at(code, 0)}, "[int main()]\u2028@34", 1},
      {"beside other text: the text's own line", {"x\u2028"}, {{0, 0}}, {at(code, 0)}, "[int main()]x\u2028", 1},
      {"within a run, which it splits", {"ab"}, {{0, 1}}, {at(code, 0)}, "a[int main()]b", 1},
      {"two in one paragraph, put from the last", {"ab"}, {{0, 1}, {0, 2}}, {at(code, 0), at(code, 1)},
       "a[int main()]b[int main()]", 2},
      {"an object of several lines keeps its paragraph's lines", {""}, {{0, 0}}, {at(lines, 0)}, "[a\u2028b]", 1},
      {"an anchor the flow has no place for", {"ab"}, {{0, 1}}, {at(code, 1)}, "ab", 0},
      {"a place past the flow", {"ab"}, {{3, 0}, {0, 9}}, {at(code, 0), at(code, 1)}, "ab", 0},
  };
  for (const Case& c : cases) {
    TextFlow flow;
    for (const std::string& text : c.paragraphs) {
      flow.paragraphs.emplace_back();
      if (!text.empty()) flow.paragraphs.back().runs.push_back({SpanStyle{}, text});
    }
    EXPECT_EQ(put_inline_objects(flow, c.places, c.objects), c.put) << c.name;
    EXPECT_EQ(marked(flow), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace pubserver
