// Page-number fields, read from hand-made text and Contents streams (which "#" of a story is
// a page number, by the token that stands on it) and filled in with the page's number.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "contents_builder.h"
#include "render/read/chunks_2k/contents_chunks.h"
#include "render/read/quill_2002/text_fields.h"
#include "stream_builder_2002.h"

namespace pubserver {
namespace {

using namespace testing;

// A token table: where each token starts, one place more, then each token's kind.
Bytes tokens(const std::vector<std::pair<uint32_t, uint32_t>>& places_and_kinds, uint32_t end) {
  Bytes out;
  append32(out, static_cast<uint32_t>(places_and_kinds.size()));
  append32(out, 12);
  append32(out, 0x1ffff);
  for (const auto& [place, kind] : places_and_kinds) append32(out, place);
  append32(out, end);
  for (const auto& [place, kind] : places_and_kinds) append(out, counted({block(0x00, kind), block(0x01, 1)}));
  return out;
}

// Stories 7 ("Page #") and 8 (a "#" of its own, then a field); shapes 1 and 2 show them.
struct Document {
  Bytes quill;
  Bytes contents;
};
Document with_fields(const Bytes& first_tokens) {
  const std::vector<std::u16string> stories = {u"Page #\r", u"No #1, page #\r"};
  Document document;
  document.quill = text_stream({{"TEXT", 0, story_text(stories)},
                                {"STRS", 0, story_lengths(stories)},
                                {"SYID", 0, story_ids({7, 8})},
                                {"TOKN", 0, first_tokens},
                                {"TOKN", 1, tokens({{0, 0x0600}, {3, 5}, {12, 0}}, 28)}});
  document.contents = contents_stream({{block(0x27, 7)}, {block(0x27, 8)}});
  return document;
}

TEST(PageNumberFieldsRead, ATokenOfKindZeroOnAHashIsAPageNumber) {
  const Document document = with_fields(tokens({{0, 0x0600}, {5, 0}}, 14));
  const auto read = read_page_number_fields(document.quill, document.contents);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read.at(1), (std::vector<std::size_t>{0}));
  EXPECT_EQ(read.at(2), (std::vector<std::size_t>{1})) << "the story's second hash; its first is text, its token another kind";

  // A page-number token that does not stand on a hash, and a story no shape shows: nothing.
  const auto off = read_page_number_fields(with_fields(tokens({{4, 0}}, 14)).quill, document.contents);
  EXPECT_FALSE(off.count(1));
  EXPECT_TRUE(read_page_number_fields(document.quill, contents_stream({{block(0x27, 9)}})).empty());
}

// A Publisher 98 Contents stream: a document, a page and text boxes (chunks of type 0x08)
// naming the stories given at 0x58 and their places in their chains at 0x5C, then a box too
// short to name one.
std::vector<unsigned char> contents_98(const std::vector<uint16_t>& stories, const std::vector<uint32_t>& places = {}) {
  ContentsBuilder b(0x012c);
  b.word(0x0c, 0x0268);  // Publisher 98's header size
  b.chunk(0x100, 0xff, 0x15, 0x20);
  b.chunk(0x120, 0x100, 0x14, 0x20);
  uint16_t id = 0x130;
  for (std::size_t i = 0; i < stories.size(); ++i) {
    const std::size_t box = b.chunk(id++, 0x120, 0x08, 0x60);
    b.word(box + 0x58, stories[i]);
    b.dword(box + 0x5c, i < places.size() ? places[i] : 0);
  }
  b.chunk(id, 0x120, 0x08, 0x58);
  return b.finish();
}

TEST(PageNumberFieldsRead, Publisher98NamesTheStoryAndChainPlaceOfEachTextBoxInItsChunk) {
  const Document document = with_fields(tokens({{0, 0x0600}, {5, 0}}, 14));
  const auto contents = read_contents_chunks(contents_98({8, 7, 7}, {0, 1, 0}), false);
  ASSERT_TRUE(contents);
  // Story 7's chain: its second box drawn first.
  EXPECT_EQ(text_box_places(*contents),
            (std::map<uint32_t, StoryPlace>{{0x130, {8, 0}}, {0x131, {7, 1}}, {0x132, {7, 0}}}));
  const auto boxes = text_boxes_by_story(*contents);
  EXPECT_EQ(boxes, (std::map<uint32_t, std::vector<uint32_t>>{{7, {0x131, 0x132}}, {8, {0x130}}}));
  const auto read = read_page_number_fields(document.quill, boxes);
  EXPECT_EQ(read, (std::map<uint32_t, std::vector<std::size_t>>{{0x130, {1}}, {0x131, {0}}, {0x132, {0}}}));
  // A document that keeps its text in its Contents stream names no stories so.
  const auto text_inside = read_contents_chunks(contents_98({8}), true);
  ASSERT_TRUE(text_inside);
  EXPECT_TRUE(text_boxes_by_story(*text_inside).empty());
}

TEST(PageNumberFieldsRead, EveryCutAndEveryFlippedByteIsReadSafely) {
  const Document document = with_fields(tokens({{0, 0x0600}, {5, 0}}, 14));
  for (std::size_t length = 0; length < document.quill.size(); ++length) {
    (void)read_page_number_fields(Bytes(document.quill.begin(), document.quill.begin() + static_cast<std::ptrdiff_t>(length)),
                                       document.contents);
  }
  for (std::size_t at = 0; at < document.quill.size(); ++at) {
    Bytes flipped = document.quill;
    flipped[at] ^= 0xff;
    for (const auto& [shape, fields] : read_page_number_fields(flipped, document.contents)) {
      EXPECT_LE(fields.size(), 2u) << "byte " << at;
    }
  }
}

TEST(PageNumberFieldsFilled, EachFieldShowsThePagesNumber) {
  struct Case {
    const char* name;
    std::vector<std::string> runs;
    std::vector<std::size_t> fields;
    std::string expected;  // runs joined by "|"
    std::size_t filled;
  };
  const Case cases[] = {
      {"one field", {"Page #"}, {0}, "Page 12", 1},
      {"a hash that is text stays", {"No #1, page #"}, {1}, "No #1, page 12", 1},
      {"fields across runs", {"#", " of #"}, {0, 1}, "12| of 12", 2},
      {"a field the text lacks", {"Page"}, {0}, "Page", 0},
  };
  for (const Case& c : cases) {
    TextFlow flow;
    flow.paragraphs.emplace_back();
    for (const std::string& run : c.runs) flow.paragraphs.back().runs.push_back({SpanStyle{}, run});
    EXPECT_EQ(fill_page_number_fields(flow, c.fields, 12), c.filled) << c.name;
    std::string joined;
    for (const TextRun& run : flow.paragraphs.back().runs) joined += (joined.empty() ? "" : "|") + run.text;
    EXPECT_EQ(joined, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace pubserver
