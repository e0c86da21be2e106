// Bullets and numbering: read from hand-made text and Contents streams, given to the text
// libmspub hands over, counted, and laid out with the label hanging in front of the text.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quill_builder.h"
#include "render/document/list_labels.h"
#include "render/layout/text_layout.h"
#include "render/read/lists_2002.h"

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

Bytes paragraph_style(std::optional<ListStyle> list) {
  // A hanging indent: 18 points in, the first line 18 points out.
  std::vector<Bytes> blocks = {block(0x0c, static_cast<uint32_t>(-228600)), block(0x0d, 228600)};
  if (!list) return counted(blocks);
  std::vector<Bytes> fields = {block(0x00, list->form), block(0x01, list->bullet), block(0x02, 0)};
  if (list->delimiter) fields.push_back(block(0x58, *list->delimiter));
  if (list->font) blocks.push_back(short_block(0x03, *list->font));
  if (list->size) blocks.push_back(block(0x02, *list->size));
  if (list->start) blocks.push_back(block(0x15, *list->start));
  blocks.push_back(nested(0x57, fields));
  return counted(blocks);
}

const std::vector<std::u16string> fonts = {u"Times New Roman", u"Symbol", u"Courier New"};

// Story 9, "Tea|Milk||Sugar|Salt|End", shown by shapes 0 and 1, story 4 by shape 2.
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
const Bytes lists_contents = shapes_stream({{9, {}}, {9, {}}, {4, {}}});

TEST(ListsRead, EachStoryKeepsItsListedParagraphsWithTheirLabelsFontsAndNumbers) {
  const auto read = read_lists_2002(lists_quill(), lists_contents);
  ASSERT_EQ(read.size(), 2u) << "the plain story holds no list";
  for (const uint32_t shape : {0u, 1u}) {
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
  EXPECT_TRUE(read_lists_2002(lists_quill(), shapes_stream({{4, {}}})).empty());
  EXPECT_TRUE(
      read_lists_2002(quill_stream({{9, u"Odd\r"}}, {{4, paragraph_style(ListStyle{.form = 0x42})}}), lists_contents)
          .empty());
}

TEST(ListsRead, EveryCutAndEveryFlippedByteIsReadSafely) {
  const Bytes quill = lists_quill();
  ASSERT_EQ(read_lists_2002(quill, lists_contents).size(), 2u);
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
    check(read_lists_2002(Bytes(quill.begin(), quill.begin() + static_cast<std::ptrdiff_t>(length)), lists_contents),
          "cut to " + std::to_string(length));
  }
  for (std::size_t at = 0; at < quill.size(); ++at) {
    Bytes flipped = quill;
    flipped[at] ^= 0xff;
    check(read_lists_2002(flipped, lists_contents), "byte " + std::to_string(at));
  }
  for (std::size_t length = 0; length < lists_contents.size(); ++length) {
    (void)read_lists_2002(quill,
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
  const StoryLists story = read_lists_2002(lists_quill(), lists_contents).at(0);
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

  // A text that is not the story's is left as it was.
  TextFlow other = flow_of({"Tea", "Milk", "", "Sugar", "Salt", "Bread"});
  EXPECT_EQ(apply_lists(other, story), 0u);
  EXPECT_EQ(texts(other), "Tea|Milk||Sugar|Salt|Bread");
}

TEST(ListLabels, NumbersGoOnThroughAListAndStartAgainAfterIt) {
  ListItem bullet;
  bullet.bullet = "\u2022";
  const auto numbered = [](ListItem::Kind kind, std::optional<int> restart = std::nullopt) {
    ListItem item;
    item.kind = kind;
    item.after = ".";
    item.restart = restart;
    return item;
  };
  const ListItem arabic = numbered(ListItem::Kind::arabic);
  const ListItem from_five = numbered(ListItem::Kind::arabic, 5);
  const ListItem upper = numbered(ListItem::Kind::upper_roman);
  const ListItem letters = numbered(ListItem::Kind::lower_letter, 26);
  struct Case {
    const char* name;
    std::vector<const ListItem*> items;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"counted on",
       {&arabic, &arabic, &arabic},
       {
           "1.",
           "2.",
           "3.",
       }},
      {"a first number, then on from it", {&from_five, &from_five, &arabic}, {"5.", "6.", "7."}},
      {"a paragraph out of the list ends it", {&arabic, nullptr, &arabic}, {"1.", "", "1."}},
      {"a bullet ends it", {&arabic, &bullet, &arabic}, {"1.", "\u2022", "1."}},
      {"another form starts its own", {&arabic, &upper, &upper, &arabic}, {"1.", "I.", "II.", "1."}},
      {"letters past z", {&letters, &letters, &letters}, {"z.", "aa.", "ab."}},
  };
  for (const Case& c : cases) EXPECT_EQ(list_labels(c.items), c.labels) << c.name;
}

TEST(ListLabels, EachFormWritesItsNumbers) {
  struct Case {
    int number;
    ListItem::Kind kind;
    std::string written;
  };
  const Case cases[] = {
      {7, ListItem::Kind::arabic, "7"},
      {7, ListItem::Kind::arabic_two_digits, "07"},
      {12, ListItem::Kind::arabic_two_digits, "12"},
      {1994, ListItem::Kind::upper_roman, "MCMXCIV"},
      {4, ListItem::Kind::lower_roman, "iv"},
      {4000, ListItem::Kind::upper_roman, "4000"},
      {28, ListItem::Kind::upper_letter, "AB"},
      {0, ListItem::Kind::lower_letter, "0"},
      {3, ListItem::Kind::bullet, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(list_number(c.number, c.kind), c.written) << c.number;
}

// Where the character at `byte` of the line's paragraph is drawn, in points across.
double x_of(const PositionedLine& line, int byte) {
  int x = 0;
  pango_layout_line_index_to_x(line.line, line.line->start_index + byte, FALSE, &x);
  return line.left + static_cast<double>(x) / PANGO_SCALE;
}

TEST(ListLayout, TheLabelHangsInFrontOfTheTextWhichStartsAtTheMargin) {
  const ContextPtr context = make_text_context();
  struct Case {
    const char* name;
    ListItem item;
    double label_at, text_at;
  };
  ListItem bullet;
  bullet.bullet = "\u2022";
  ListItem wide;
  wide.kind = ListItem::Kind::upper_roman;
  wide.restart = 3888;  // MMMDCCCLXXXVIII: wider than the hang, its text goes on to the next tab stop
  const Case cases[] = {{"a bullet", bullet, 0, 18}, {"a label wider than the hang", wide, 0, 36}};
  for (const Case& c : cases) {
    TextFlow flow = flow_of({"one two three four five six seven eight nine ten"});
    ASSERT_EQ(put_list_labels(flow, {c.item}), 1u) << c.name;
    const std::string label = flow.paragraphs[0].runs.front().text;
    const PositionedText placed = position_text(lay_out_text(context.get(), flow, 150), 10, 0);
    ASSERT_GE(placed.lines.size(), 2u) << c.name;
    EXPECT_NEAR(placed.lines[0].left, 10 + c.label_at, 0.01) << c.name;
    if (c.text_at == 18) {
      EXPECT_NEAR(x_of(placed.lines[0], static_cast<int>(label.size())), 10 + c.text_at, 0.01) << c.name;
    } else {
      EXPECT_GE(x_of(placed.lines[0], static_cast<int>(label.size())), 10 + c.text_at - 0.01) << c.name;
    }
    // The lines after the first start at the margin, under the text.
    EXPECT_NEAR(placed.lines[1].left, 10 + 18, 0.01) << c.name;
  }
}

}  // namespace
}  // namespace pubserver
