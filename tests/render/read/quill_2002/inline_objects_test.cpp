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
#include "stream_builder_2002.h"

namespace pubserver {
namespace {

using namespace testing;

// Lengths in the hand-made blocks are in EMU, 914400 to the inch and so 12700 to the point: 14
// points is written as 177800.
constexpr uint32_t emus_per_point = 12700;

// Story 9, shown by Contents chunk 1, holds two objects: chunk 2 shows story 20 in bold
// 14-point Courier New, chunk 3 story 21 in the style the text stream's first run gives.
struct Document {
  // The two streams only make sense together: the text stream holds the objects' places, ids and
  // styles, and the Contents stream says which shape or object shows which story.
  Bytes quill;
  Bytes contents;
};
Document two_objects() {
  const std::vector<std::u16string> stories = {u"Code:\r\ufffc\r\ufffc\r", u"int main()\r", u"return 0;\r"};
  // Story 9 (the first): places 6 and 8, one more, then the objects' ids.
  Bytes objects;
  // The first value, 2, is the number of objects. "Code:" and its paragraph end fill units 0 to 5,
  // so the two U+FFFC stand at 6 and 8. The ids 100 and 101 come back in block 0x0f of Contents
  // chunks 2 and 3, which is what ties a place to a story.
  for (const uint32_t value : {2u, 4u, 0xff00u, 6u, 8u, 20u, 100u, 101u}) append32(objects, value);
  Bytes fonts;
  append32(fonts, 0);
  append32(fonts, 2);
  fonts.resize(fonts.size() + 12 + 4 * 2, 0);
  // Each name is its length in units, the units, then four zero bytes, so "Calibri" takes 2 + 14 +
  // 4 = 20 bytes. Order matters: Courier New is at index 1, the value that story 20's style gives
  // for its font.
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
  // Seven is the number of chunks handed to text_stream below, with TEXT first; a chunk added
  // there must be counted here too, or the table points beside the text. The runs cover 10, 11 and
  // 10 units, so each style ends exactly where its story does.
  const Bytes table = character_table(first_text_chunk(7), {{stories[0].size(), styles[0]},
                                                             {stories[1].size(), styles[1]},
                                                             {stories[2].size(), styles[2]}});
  Document document;
  document.quill = text_stream({{"TEXT", 0, story_text(stories)}, {"STRS", 0, story_lengths(stories)},
                                {"SYID", 0, story_ids({9, 20, 21})}, {"EOBJ", 0, objects},
                                {"FONT", 0, fonts}, {"FDPC", 0, table}, {"PL  ", 0, Bytes(12, 0)}});
  // Chunks count from 1 in the order given. Chunk 3 has no block 0xab, so its object comes without
  // a height.
  document.contents = contents_stream({{block(0x27, 9)},
                                       {block(0x0f, 100), block(0x27, 20), block(0xaa, 7626802), block(0xab, 366767)},
                                       {block(0x0f, 101), block(0x27, 21), block(0xaa, 100 * emus_per_point)}});
  return document;
}

TEST(InlineObjectsRead, EachObjectIsReadWithTheStoryItShowsWhereItStands) {
  const Document document = two_objects();
  const auto read = read_inline_objects(document.quill, document.contents);
  // One entry for two objects: they are grouped under the shape showing the story they stand in,
  // not under their own chunks 2 and 3.
  ASSERT_EQ(read.size(), 1u);
  ASSERT_TRUE(read.count(1)) << "by the shape that shows the story";
  const std::vector<InlineObject>& objects = read.at(1);
  ASSERT_EQ(objects.size(), 2u);
  // The anchor counts the objects of the story from 0; it is not the unit 6 at which this one
  // stands.
  EXPECT_EQ(objects[0].anchor, 0u);
  EXPECT_EQ(objects[0].text, "int main()") << "its paragraph end gone";
  // 7626802 / 12700 = 600.54 points, and likewise 366767 / 12700 = 28.88 for the height.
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
  EXPECT_TRUE(read_inline_objects(document.quill, contents_stream({{block(0x27, 20)}})).empty());
  // Story 9 is shown here, but no chunk carries ids 100 or 101, so its two places lead to no
  // story.
  EXPECT_TRUE(read_inline_objects(document.quill, contents_stream({{block(0x27, 9)}})).empty());
}

TEST(InlineObjectsRead, EveryCutAndEveryFlippedByteIsReadSafely) {
  const Document document = two_objects();
  // A damaged stream may still give objects, or none, and both pass; what is checked is that no
  // height or text grows beyond these bounds.
  const auto sound = [](const std::map<uint32_t, std::vector<InlineObject>>& read, const std::string& what) {
    for (const auto& [shape, objects] : read) {
      for (const InlineObject& object : objects) {
        EXPECT_LE(object.height, 1728) << what;
        EXPECT_LE(object.text.size(), 64u) << what;
      }
    }
  };
  for (std::size_t length = 0; length < document.quill.size(); ++length) {
    sound(read_inline_objects(Bytes(document.quill.begin(), document.quill.begin() + static_cast<std::ptrdiff_t>(length)),
                                   document.contents),
          "cut to " + std::to_string(length));
  }
  for (std::size_t at = 0; at < document.quill.size(); ++at) {
    Bytes flipped = document.quill;
    // Inverting all eight bits changes the byte whatever it held: the low byte of the object count
    // turns 2 into 253, far more objects than the chunk has room for.
    flipped[at] ^= 0xff;
    sound(read_inline_objects(flipped, document.contents), "byte " + std::to_string(at));
  }
  for (std::size_t at = 0; at < document.contents.size(); ++at) {
    Bytes flipped = document.contents;
    flipped[at] ^= 0xff;
    sound(read_inline_objects(document.quill, flipped), "contents byte " + std::to_string(at));
  }
}

// The flow's paragraphs as "|"-separated text, runs in 14-point ones marked "[...]", and a
// paragraph of an exact pitch followed by "@" and the pitch.
std::string marked(const TextFlow& flow) {
  std::string out;
  for (const Paragraph& paragraph : flow.paragraphs) {
    if (!out.empty()) out += '|';
    // The flow's own runs carry a default style, so the brackets show just where an inserted run
    // begins and ends.
    for (const TextRun& run : paragraph.runs) out += run.style.size_points == 14.0 ? '[' + run.text + ']' : run.text;
    // The pitch is cut to a whole number: "@34" stands for 34 up to but not including 35, more
    // than the object's height of 28.9.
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
    // The index in this list is the anchor an object refers to; each entry is a paragraph and a
    // position within it, both from 0.
    std::vector<TextPosition> places;
    std::vector<InlineObject> objects;  // anchors in order
    std::string expected;
    std::size_t put;
  };
  // The object is taken by value, so cases can share one object under different anchors.
  const auto at = [](InlineObject object, std::size_t anchor) {
    object.anchor = anchor;
    return object;
  };
  // Places refer to the flow before anything is put in. With "ab" and places 1 and 2, the object
  // at 2 goes in first and leaves place 1 valid; the other way round, place 2 would fall inside
  // the text just inserted at 1.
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
      // An empty text gives a paragraph with no runs at all, so an object put there has no run to
      // split.
      if (!text.empty()) flow.paragraphs.back().runs.push_back({SpanStyle{}, text});
    }
    // The call changes the flow itself and returns how many objects it placed, so it has to come
    // before the flow is printed.
    EXPECT_EQ(put_inline_objects(flow, c.places, c.objects), c.put) << c.name;
    EXPECT_EQ(marked(flow), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace pubserver
