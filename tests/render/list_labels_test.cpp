// List items' labels: numbers counted through a list in its form, and each label laid out
// hanging in front of its paragraph's text, which starts at the paragraph's margin.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "render/document/list_labels.h"
#include "render/layout/text_layout.h"

namespace pubserver {
namespace {

// The margin of 18 and first line indent of -18 cancel out, so a paragraph's first line starts at
// 0 and leaves an 18-point hang for a label before text at the margin. An empty string gives a
// paragraph with no runs.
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

TEST(ListLabels, NumbersGoOnThroughAListAndStartAgainAfterIt) {
  ListItem bullet;
  bullet.bullet = "\u2022";
  // Without a restart the item leaves its number to the count; with one it names the first number
  // of its list.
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
    // Pointers to the items above, one per paragraph; nullptr stands for a paragraph outside any
    // list, which still takes an empty label so that labels and paragraphs stay in step.
    std::vector<const ListItem*> items;
    std::vector<std::string> labels;
  };
  // A repeated restart doesn't reset a running count: from_five twice gives 5 and 6, and a plain
  // arabic item then goes on to 7. Letters carry past z as 26, 27, 28 to z, aa, ab.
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
  // Numbers a form can't write fall back to plain digits: 4000 in Roman, 0 in letters. 28 is 26 +
  // 2, hence AB, and a bullet has no number to write.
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
    // Both are measured from the text's left edge, which is placed at 10 below.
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
    // Read after the labels are put in, since the label is now the first run. It ends with its
    // tab, so its size is the byte offset where the text proper starts.
    const std::string label = flow.paragraphs[0].runs.front().text;
    // A width of 150 makes the ten words wrap, giving the second line checked below.
    const PositionedText placed = position_text(lay_out_text(context.get(), flow, 150), 10, 0);
    ASSERT_GE(placed.lines.size(), 2u) << c.name;
    EXPECT_NEAR(placed.lines[0].left, 10 + c.label_at, 0.01) << c.name;
    // The bullet's text must land exactly at 10 + 18 = 28; the wide label's is only held to 46 or
    // beyond, as its tab stop depends on the label's width.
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
