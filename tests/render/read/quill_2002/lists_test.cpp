// Bullets and numbering of 2002+ text, read from hand-made text and Contents streams and given
// to the text libmspub hands over: which paragraphs, with which label, font, size and first
// number, and that a damaged stream or a text that is not the story's gives none.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "render/read/quill_2002/lists.h"
#include "stream_builder_2002.h"

namespace pubserver {
namespace {

using namespace testing;

constexpr uint32_t emus_per_point = 12700;

// A paragraph style with a list: its form, a bullet's code, a delimiter, and beside the list
// the label's font (its place in the font list), size (EMU) and first number.
struct ListStyle {
  uint32_t form;
  uint32_t bullet = 0;
  std::optional<uint32_t> delimiter = std::nullopt;
  std::optional<uint16_t> font = std::nullopt;
  std::optional<uint32_t> size = std::nullopt;
  std::optional<uint32_t> start = std::nullopt;
};

Bytes short_block(uint8_t id, uint16_t value) {
  Bytes out{id, 0x1a};
  put16(out, 2, value);
  return out;
}

Bytes paragraph_style(std::optional<ListStyle> list) {
  // A hanging indent: 18 points in, the first line 18 points out.
  std::vector<Bytes> blocks = {block(0x0c, static_cast<uint32_t>(-228600)), block(0x0d, 228600)};
  if (!list) return counted(blocks);
  std::vector<Bytes> fields = {block(0x00, list->form), block(0x01, list->bullet), block(0x02, 0)};
  if (list->delimiter) fields.push_back(block(0x58, *list->delimiter));
  if (list->font) blocks.push_back(short_block(0x03, *list->font));
  if (list->size) blocks.push_back(block(0x02, *list->size));
  if (list->start) blocks.push_back(block(0x15, *list->start));
  blocks.push_back(nested(0x57, counted(fields), 0x8a));
  return counted(blocks);
}

// A text stream of the stories given (id and text), its paragraph table of the runs given (how
// many units each covers, its style) and its font list.
Bytes quill_stream(const std::vector<std::pair<uint32_t, std::u16string>>& stories,
                   const std::vector<std::pair<std::size_t, Bytes>>& runs,
                   const std::vector<std::u16string>& fonts = {}) {
  std::vector<std::u16string> texts;
  std::vector<uint32_t> ids;
  for (const auto& [id, text] : stories) {
    ids.push_back(id);
    texts.push_back(text);
  }
  return text_stream({{"TEXT", 0, story_text(texts)},
                      {"STRS", 0, story_lengths(texts)},
                      {"SYID", 0, story_ids(ids)},
                      {"FONT", 0, font_list(fonts)},
                      {"FDPP", 0, character_table(first_text_chunk(5), runs)}});
}

// Shapes 1, 2, ... showing the stories given.
Bytes shapes_showing(const std::vector<uint32_t>& stories) {
  std::vector<std::vector<Bytes>> shapes;
  for (const uint32_t story : stories) shapes.push_back({block(0x27, story)});
  return contents_stream(shapes);
}

const std::vector<std::u16string> fonts = {u"Times New Roman", u"Symbol", u"Courier New"};

// Story 9, "Tea|Milk||Sugar|Salt|End", shown by shapes 1 and 2, story 4 by shape 3.
const std::u16string story_text = u"Tea\rMilk\r\rSugar\rSalt\rEnd\r";
Bytes lists_quill() {
  return quill_stream(
      {{4, u"Plain\r"}, {9, story_text}},
      {{6, paragraph_style(std::nullopt)},
       // A Symbol bullet of 10 points; a Courier New "o"; an empty bulleted line.
       {4, paragraph_style(ListStyle{.form = 0x17, .bullet = 0xb7, .font = 1, .size = 10 * emus_per_point})},
       {5, paragraph_style(ListStyle{.form = 0x17, .bullet = 'o', .font = 2})},
       {1, paragraph_style(ListStyle{.form = 0x17, .bullet = 0xb7})},
       // Numbered from 3, then a list of lower letters of its own; no list at last.
       {6, paragraph_style(ListStyle{.form = 0x00, .delimiter = 2, .start = 3})},
       {5, paragraph_style(ListStyle{.form = 0x04, .delimiter = 1})},
       {4, paragraph_style(ListStyle{.form = 0xff})}},
      fonts);
}
const Bytes lists_contents = shapes_showing({9, 9, 4});

TEST(ListsRead, EachStoryKeepsItsListedParagraphsWithTheirLabelsFontsAndNumbers) {
  const auto read = read_lists(lists_quill(), lists_contents);
  ASSERT_EQ(read.size(), 2u) << "the plain story holds no list";
  for (const uint32_t shape : {1u, 2u}) {
    ASSERT_TRUE(read.count(shape)) << shape;
    const StoryLists& story = read.at(shape);
    EXPECT_EQ(story.text, story_text);
    ASSERT_EQ(story.paragraphs.size(), 5u);
    struct Expected {
      std::size_t start, end;
      ListItem::Kind kind;
      std::string bullet, before, after, font;
      std::optional<int> restart;
      std::optional<double> size;
    };
    const Expected expected[] = {
        {0, 3, ListItem::Kind::bullet, "\u2022", "", "", "", std::nullopt, 10},  // Symbol's code as Unicode
        {4, 8, ListItem::Kind::bullet, "o", "", "", "Courier New", std::nullopt, std::nullopt},
        {9, 9, ListItem::Kind::bullet, "\u00b7", "", "", "", std::nullopt, std::nullopt},  // no font: the code itself
        {10, 15, ListItem::Kind::arabic, "", "", ".", "", 3, std::nullopt},
        {16, 20, ListItem::Kind::lower_letter, "", "(", ")", "", std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < 5; ++i) {
      const ListedParagraph& got = story.paragraphs[i];
      const Expected& e = expected[i];
      EXPECT_EQ(got.start, e.start) << i;
      EXPECT_EQ(got.end, e.end) << i;
      EXPECT_EQ(got.item.kind, e.kind) << i;
      EXPECT_EQ(got.item.bullet, e.bullet) << i;
      EXPECT_EQ(got.item.before, e.before) << i;
      EXPECT_EQ(got.item.after, e.after) << i;
      EXPECT_EQ(got.item.font_name, e.font) << i;
      EXPECT_EQ(got.item.restart, e.restart) << i;
      EXPECT_EQ(got.item.size_points, e.size) << i;
    }
  }
  // A story no shape shows, and a form no list has, give nothing.
  EXPECT_TRUE(read_lists(lists_quill(), shapes_showing({4})).empty());
  EXPECT_TRUE(read_lists(quill_stream({{9, u"Odd\r"}}, {{4, paragraph_style(ListStyle{.form = 0x42})}}), lists_contents)
                  .empty());
}

TEST(ListsRead, Publisher98KeepsABulletsCodeInTheParagraphStyle) {
  // Block 0x14 of the style: Wingdings' "w", a small diamond; a 2002+ style's block 0x14 is
  // no bullet.
  const Bytes style = counted(
      {block(0x0c, static_cast<uint32_t>(-109220)), block(0x0d, 109220), block(0x14, 0x77), short_block(0x03, 1)});
  const Bytes quill = quill_stream({{9, u"Point\r"}}, {{6, style}}, {u"Times New Roman", u"Wingdings"});
  const auto read = read_bullets(quill, {{9, {0x130}}});
  ASSERT_EQ(read.count(0x130), 1u);
  ASSERT_EQ(read.at(0x130).paragraphs.size(), 1u);
  const ListItem& item = read.at(0x130).paragraphs[0].item;
  EXPECT_EQ(item.kind, ListItem::Kind::bullet);
  EXPECT_EQ(item.bullet, "\U0001F799");
  EXPECT_EQ(item.font_name, "");
  EXPECT_TRUE(read_lists(quill, shapes_showing({9})).empty());
}

TEST(ListsRead, EveryCutAndEveryFlippedByteIsReadSafely) {
  const Bytes quill = lists_quill();
  ASSERT_EQ(read_lists(quill, lists_contents).size(), 2u);
  const auto check = [](const std::map<uint32_t, StoryLists>& read, const std::string& what) {
    for (const auto& [shape, story] : read) {
      for (const ListedParagraph& paragraph : story.paragraphs) {
        EXPECT_LE(paragraph.start, paragraph.end) << what;
        EXPECT_LE(paragraph.end, story.text.size()) << what;
        EXPECT_LE(paragraph.item.size_points.value_or(0), 1638) << what;
      }
    }
  };
  for (std::size_t length = 0; length < quill.size(); ++length) {
    check(read_lists(Bytes(quill.begin(), quill.begin() + static_cast<std::ptrdiff_t>(length)), lists_contents),
          "cut to " + std::to_string(length));
  }
  for (std::size_t at = 0; at < quill.size(); ++at) {
    Bytes flipped = quill;
    flipped[at] ^= 0xff;
    check(read_lists(flipped, lists_contents), "byte " + std::to_string(at));
  }
  for (std::size_t length = 0; length < lists_contents.size(); ++length) {
    (void)read_lists(quill,
                     Bytes(lists_contents.begin(), lists_contents.begin() + static_cast<std::ptrdiff_t>(length)));
  }
}

// The flow's paragraphs' texts, split by "|".
std::string texts(const TextFlow& flow) {
  std::string out;
  for (const Paragraph& paragraph : flow.paragraphs) {
    if (&paragraph != &flow.paragraphs.front()) out += '|';
    for (const TextRun& run : paragraph.runs) out += run.text;
  }
  return out;
}

TextFlow flow_of(const std::vector<std::string>& paragraphs) {
  TextFlow flow;
  for (const std::string& text : paragraphs) {
    Paragraph paragraph;
    paragraph.style.margin_left = 18;
    paragraph.style.first_line_indent = -18;
    TextRun run;
    run.style.font_name = "Liberation Sans";
    run.style.size_points = 12;
    run.style.bold = true;
    run.text = text;
    if (!text.empty()) paragraph.runs.push_back(run);
    flow.paragraphs.push_back(paragraph);
  }
  return flow;
}

TEST(ListsGiven, TheStorysListItemsLabelTheParagraphsLibmspubHandsOver) {
  const StoryLists story = read_lists(lists_quill(), lists_contents).at(1);
  TextFlow flow = flow_of({"Tea", "Milk", "", "Sugar", "Salt", "End"});
  EXPECT_EQ(apply_lists(flow, story), 4u);
  EXPECT_EQ(texts(flow), "\u2022\tTea|o\tMilk||3.\tSugar|(a)\tSalt|End");
  // The label's run: the text's style, in the label's own font and size where it names them.
  const TextRun& bullet = flow.paragraphs[0].runs.front();
  EXPECT_EQ(bullet.style.font_name, "Liberation Sans");
  EXPECT_EQ(bullet.style.size_points, 10);
  EXPECT_TRUE(bullet.style.bold);
  EXPECT_EQ(flow.paragraphs[1].runs.front().style.font_name, "Courier New");
  EXPECT_EQ(flow.paragraphs[1].runs.back().text, "Milk");
  EXPECT_TRUE(flow.paragraphs[0].list && !flow.paragraphs[2].list && !flow.paragraphs[5].list);
  // The text starts at the margin: a tab stop where the first line's hang ends.
  ASSERT_EQ(flow.paragraphs[0].style.tabs.size(), 1u);
  EXPECT_EQ(flow.paragraphs[0].style.tabs[0].position, 18);
  // Given twice, labels are not put in twice.
  EXPECT_EQ(apply_lists(flow, story), 0u);

  // A bullet no font draws is drawn as U+2022 rather than as a box.
  TextFlow undrawn = flow_of({"Tea", "Milk", "", "Sugar", "Salt", "End"});
  EXPECT_EQ(apply_lists(undrawn, story, [](char32_t c) { return c != U'o'; }), 4u);
  EXPECT_EQ(undrawn.paragraphs[1].runs.front().text, "\u2022\t");

  // A text that is not the story's is left as it was.
  TextFlow other = flow_of({"Tea", "Milk", "", "Sugar", "Salt", "Bread"});
  EXPECT_EQ(apply_lists(other, story), 0u);
  EXPECT_EQ(texts(other), "Tea|Milk||Sugar|Salt|Bread");
}

}  // namespace
}  // namespace pubserver
