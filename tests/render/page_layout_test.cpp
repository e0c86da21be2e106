// A page's text laid out before it is drawn, checked on the layout itself: where lines and
// cells go, which lines a box hides, and where the next box of a chain takes its story up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/document/document.h"
#include "render/layout/linked_stories.h"
#include "render/layout/page_layout.h"
#include "render/layout/text_layout.h"

namespace pubserver {
namespace {

// One paragraph of 12-point Liberation Sans: a line is about 14 points high.
TextFlow flow_of(const std::string& text) {
  TextRun run;
  run.text = text;
  run.style.font_name = "Liberation Sans";
  run.style.size_points = 12;
  Paragraph paragraph;
  paragraph.runs.push_back(run);
  TextFlow flow;
  flow.paragraphs.push_back(paragraph);
  return flow;
}

Item text_box_item(const Box& box, const TextFlow& flow, TextBox::VerticalAlign align = TextBox::VerticalAlign::top) {
  TextBox text;
  text.box = box;
  text.vertical_align = align;
  text.flow = flow;
  Item item;
  item.drawing = text;
  return item;
}

const std::string story = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen";

TEST(PageLayout, ABoxShowsTheLinesItHoldsAndTheNextBoxOfItsChainTheRest) {
  const ContextPtr context = make_text_context();
  // Two boxes, 100 points wide, of two and twenty lines' height, showing one story.
  const std::vector<Item> items = {text_box_item({0, 0, 100, 30}, flow_of(story)),
                                   text_box_item({200, 0, 100, 300}, flow_of(story))};
  LinkedStories stories;
  const LaidOutItem first = lay_out_item(context.get(), items, 0, stories);
  const auto* shown = std::get_if<PositionedText>(&first);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->lines.size(), 2u) << "the third line is overflow, kept out of sight";
  EXPECT_DOUBLE_EQ(shown->lines[0].left, 0);
  EXPECT_LT(shown->lines[0].baseline, shown->lines[1].baseline);
  ASSERT_TRUE(shown->overflow);

  const LaidOutItem second = lay_out_item(context.get(), items, 1, stories);
  const auto* rest = std::get_if<PositionedText>(&second);
  ASSERT_TRUE(rest);
  ASSERT_FALSE(rest->lines.empty());
  EXPECT_FALSE(rest->overflow);
  EXPECT_DOUBLE_EQ(rest->lines[0].left, 200);
  const PangoLayoutLine* line = rest->lines[0].line;
  const std::string text = pango_layout_get_text(line->layout) + line->start_index;
  // (Its layout may hold soft hyphens of its own further on.)
  const std::string rest_of_story = story.substr(shown->overflow->byte);
  EXPECT_EQ(text.substr(0, 5), rest_of_story.substr(0, 5)) << "the rest of the story, from where the first box stopped";
}

// The text a positioned line shows, as far as its layout goes on (a layout may hold soft
// hyphens of its own further on).
std::string text_from(const PositionedLine& line) {
  return pango_layout_get_text(line.line->layout) + line.line->start_index;
}

// The text a box shows first, or "" for a box that shows nothing.
std::string first_text(const LaidOutItem& laid_out) {
  const auto* shown = std::get_if<PositionedText>(&laid_out);
  return shown && !shown->lines.empty() ? text_from(shown->lines.front()) : std::string{};
}

TEST(PageLayout, AChainsBoxesTakeTheStoryUpInTheChainsOrderNotTheOrderTheyAreDrawnIn) {
  const ContextPtr context = make_text_context();
  // A story of chain 7 through three boxes of two lines each, drawn in the order 2, 1, 3 (a
  // newsletter's columns drawn right to left), then a short story of chain 9 through two
  // boxes, the first of which holds it whole, and chain 11 of the same text (a template's
  // placeholder on another page), which is a story of its own.
  const auto chained = [](const Box& box, const std::string& text, uint32_t story, uint32_t place) {
    Item item = text_box_item(box, flow_of(text));
    item.story = StoryPlace{story, place};
    return item;
  };
  Document document;
  document.pages.emplace_back();
  document.pages[0].items = {chained({200, 0, 100, 30}, story, 7, 1), chained({0, 0, 100, 30}, story, 7, 0),
                             chained({400, 0, 100, 300}, story, 7, 2), chained({0, 100, 300, 30}, "short", 9, 0),
                             chained({0, 200, 300, 30}, "short", 9, 1), chained({0, 300, 300, 30}, "short", 11, 0),
                             chained({0, 400, 300, 30}, "short", 11, 1)};
  const std::vector<Item>& items = document.pages[0].items;
  LinkedStories stories;
  plan_linked_stories(document, context.get(), stories);
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < items.size(); ++i) shown.push_back(first_text(lay_out_item(context.get(), items, i, stories)));
  EXPECT_EQ(shown[1].substr(0, 8), "one two ") << "the chain's first box starts the story, though drawn second";
  ASSERT_FALSE(shown[0].empty());
  EXPECT_NE(shown[0].substr(0, 8), "one two ");
  EXPECT_NE(story.find(shown[0].substr(0, 6)), std::string::npos) << "the second box goes on with it";
  ASSERT_FALSE(shown[2].empty());
  EXPECT_NE(story.find(shown[2].substr(0, 6)), story.find(shown[0].substr(0, 6))) << "the third goes on from the second";
  EXPECT_EQ(shown[3].substr(0, 5), "short");
  EXPECT_EQ(shown[4], "") << "a chain's box after the story has ended stays empty";
  EXPECT_EQ(shown[5].substr(0, 5), "short") << "another story of the same text starts in its own first box";
  EXPECT_EQ(shown[6], "");

  // Without the file's chain, boxes of one story follow each other in the order drawn.
  LinkedStories unplanned;
  EXPECT_EQ(first_text(lay_out_item(context.get(), items, 0, unplanned)).substr(0, 8), "one two ");
}

TEST(PageLayout, ABoxOfColumnsSetsItsStoryDownEachInTurn) {
  const ContextPtr context = make_text_context();
  // Two columns of 100 points with 10 between, each two lines high; the chain's next box
  // takes what neither column holds.
  Item columns = text_box_item({0, 0, 210, 30}, flow_of(story));
  std::get<TextBox>(columns.drawing).columns = 2;
  std::get<TextBox>(columns.drawing).column_gap = 10;
  const std::vector<Item> items = {columns, text_box_item({300, 0, 100, 300}, flow_of(story))};
  LinkedStories stories;
  const LaidOutItem laid = lay_out_item(context.get(), items, 0, stories);
  const auto* shown = std::get_if<PositionedText>(&laid);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->lines.size(), 4u) << "two lines in each column";
  EXPECT_DOUBLE_EQ(shown->lines[0].left, 0);
  EXPECT_DOUBLE_EQ(shown->lines[1].left, 0);
  EXPECT_DOUBLE_EQ(shown->lines[2].left, 110) << "the second column starts past the first and the gap";
  EXPECT_DOUBLE_EQ(shown->lines[2].baseline, shown->lines[0].baseline) << "at the top of the box";
  EXPECT_DOUBLE_EQ(shown->lines[3].left, 110);
  const size_t first_column = static_cast<size_t>(shown->lines[1].line->start_index + shown->lines[1].line->length);
  EXPECT_EQ(text_from(shown->lines[2]).substr(0, 4), story.substr(first_column, 4))
      << "the second column goes on where the first stopped";
  ASSERT_TRUE(shown->overflow);
  EXPECT_GT(shown->overflow->byte, first_column) << "only what the last column cannot hold is overflow";

  const LaidOutItem next = lay_out_item(context.get(), items, 1, stories);
  ASSERT_TRUE(std::holds_alternative<PositionedText>(next));
  EXPECT_EQ(text_from(std::get<PositionedText>(next).lines.at(0)).substr(0, 4), story.substr(shown->overflow->byte, 4));

  // A story that fits its first column leaves the others empty and nothing over.
  Item roomy = text_box_item({0, 0, 330, 300}, flow_of("one two three"));
  std::get<TextBox>(roomy.drawing).columns = 3;
  std::get<TextBox>(roomy.drawing).column_gap = 15;
  const LaidOutItem short_story = lay_out_item(context.get(), {roomy}, 0, stories);
  ASSERT_TRUE(std::holds_alternative<PositionedText>(short_story));
  ASSERT_EQ(std::get<PositionedText>(short_story).lines.size(), 1u);
  EXPECT_DOUBLE_EQ(std::get<PositionedText>(short_story).lines[0].left, 0);
  EXPECT_FALSE(std::get<PositionedText>(short_story).overflow);
}

TEST(PageLayout, ALineThatDoesNotFitItsBoxIsHidden) {
  const ContextPtr context = make_text_context();
  const TextFlow flow = flow_of("one\u2028two\u2028three");
  const double line = lay_out_text(context.get(), flow, 300).height / 3;
  // The box's foot, in lines, and how many lines show.
  struct Case {
    double bottom_lines;
    std::size_t shown;
  };
  const Case cases[] = {
      {3, 3},     // all fit
      {2.9, 3},   // the last ends a tenth of its height below the box: rounding of our faces' metrics
      {2.72, 3},  // 0.28 of it below, as a newsletter's title's second line: Publisher shows it
      {2.6, 2},   // more than a third of it below: hidden, as Publisher hides it
      {2.2, 2},
      {0.5, 0},
  };
  for (const Case& c : cases) {
    const PositionedText placed = position_text(lay_out_text(context.get(), flow, 300), 0, 0, c.bottom_lines * line);
    EXPECT_EQ(placed.lines.size(), c.shown) << c.bottom_lines;
    EXPECT_EQ(placed.overflow.has_value(), c.shown < 3) << c.bottom_lines;
  }
}

TEST(PageLayout, ALineIsCentredOrRightAlignedByItsTextNotTheSpacesItEndsWith) {
  const ContextPtr context = make_text_context();
  const auto first_line = [&](const std::string& text, ParagraphStyle::Align align) {
    TextFlow flow = flow_of(text);
    flow.paragraphs[0].style.align = align;
    return position_text(lay_out_text(context.get(), flow, 300), 0, 0);
  };
  const ParagraphStyle::Align aligns[] = {ParagraphStyle::Align::centre, ParagraphStyle::Align::right};
  for (const ParagraphStyle::Align align : aligns) {
    const PositionedText bare = first_line("phishing attacks.", align);
    ASSERT_EQ(bare.lines.size(), 1u);
    ASSERT_GT(bare.lines[0].left, 50);
    for (const char* ending : {" ", "   "}) {
      const PositionedText spaced = first_line(std::string("phishing attacks.") + ending, align);
      ASSERT_EQ(spaced.lines.size(), 1u);
      EXPECT_NEAR(spaced.lines[0].left, bare.lines[0].left, 0.01) << static_cast<int>(align) << " '" << ending << "'";
    }
    // A paragraph of spaces alone is as high as it was.
    EXPECT_DOUBLE_EQ(first_line("  ", align).text.height, first_line("  ", ParagraphStyle::Align::left).text.height);
  }
  // A left-aligned line starts at the margin, spaces or not.
  EXPECT_DOUBLE_EQ(first_line("phishing attacks.   ", ParagraphStyle::Align::left).lines[0].left, 0);

  // The spaces a line ends with inside the paragraph hang too: where the line wraps (a
  // poster's title, typed with a run of spaces before its second line) and before a line break.
  for (const ParagraphStyle::Align align : aligns) {
    const double bare = first_line("phishing attacks.", align).lines[0].left;
    const char* const texts[] = {"phishing attacks.            1234567890123456789012345678",
                                 "phishing attacks.   \u2028second line"};
    for (const char* text : texts) {
      const PositionedText placed = first_line(text, align);
      ASSERT_EQ(placed.lines.size(), 2u) << text;
      EXPECT_NEAR(placed.lines[0].left, bare, 0.01) << static_cast<int>(align) << " " << text;
    }
  }
}

TEST(PageLayout, TextSitsWhereItsBoxAlignsItAndKeepsClearOfWhatLiesInFront) {
  const ContextPtr context = make_text_context();
  LinkedStories stories;
  const std::vector<Item> bottom = {text_box_item({0, 0, 300, 200}, flow_of("one line"), TextBox::VerticalAlign::bottom)};
  const LaidOutItem aligned = lay_out_item(context.get(), bottom, 0, stories);
  ASSERT_TRUE(std::holds_alternative<PositionedText>(aligned));
  ASSERT_EQ(std::get<PositionedText>(aligned).lines.size(), 1u);
  EXPECT_GT(std::get<PositionedText>(aligned).lines[0].baseline, 180) << "at the box's foot";

  // A picture in front of the box's left half: the lines beside it take its right half only,
  // so the story needs more lines than in the whole width.
  const std::vector<Item> alone = {text_box_item({0, 0, 300, 300}, flow_of(story))};
  std::vector<Item> wrapped = alone;
  Item picture;
  picture.keeps_text_clear = Box{0, 0, 150, 300};
  wrapped.push_back(picture);
  const LaidOutItem whole = lay_out_item(context.get(), alone, 0, stories);
  const LaidOutItem beside = lay_out_item(context.get(), wrapped, 0, stories);
  ASSERT_TRUE(std::holds_alternative<PositionedText>(whole));
  ASSERT_TRUE(std::holds_alternative<PositionedText>(beside));
  EXPECT_GT(std::get<PositionedText>(beside).lines.size(), std::get<PositionedText>(whole).lines.size());
  EXPECT_GE(std::get<PositionedText>(beside).lines[0].left, 150);
}

TEST(PageLayout, TextKeepsTheFilesDistanceFromWhatItWrapsAroundAndIgnoresFramesThatOnlyTouch) {
  const ContextPtr context = make_text_context();
  LinkedStories stories;
  const Item box = text_box_item({0, 0, 300, 300}, flow_of(story));
  const auto lines_beside = [&](const Box& frame, const WrapDistances& distances) {
    Item in_front;
    in_front.keeps_text_clear = frame;
    in_front.wrap_distances = distances;
    const LaidOutItem laid = lay_out_item(context.get(), {box, in_front}, 0, stories);
    return std::get<PositionedText>(laid).lines;
  };
  const std::vector<PositionedLine> alone = std::get<PositionedText>(lay_out_item(context.get(), {box}, 0, stories)).lines;
  // A box laid edge to edge with this one, or a few points over its edge, leaves its text be.
  struct Case {
    const char* name;
    Box frame;
  };
  const Case untouched[] = {
      {"touching its right side", {300, 0, 100, 300}},
      {"over its right side by 3 points", {297, 0, 100, 300}},
      {"over its top by 4 points", {0, -96, 300, 100}},
  };
  for (const Case& c : untouched) {
    const std::vector<PositionedLine> lines = lines_beside(c.frame, {});
    ASSERT_EQ(lines.size(), alone.size()) << c.name;
    EXPECT_DOUBLE_EQ(lines[0].left, alone[0].left) << c.name;
    EXPECT_DOUBLE_EQ(lines[0].baseline, alone[0].baseline) << c.name;
  }
  // A frame well over its left half: the lines beside it start the file's distance past it.
  for (const double distance : {0.0, 2.88, 20.0}) {
    const std::vector<PositionedLine> lines = lines_beside({0, 0, 150, 300}, {distance, distance, distance, distance});
    ASSERT_FALSE(lines.empty());
    EXPECT_NEAR(lines[0].left, 150 + distance, 0.01) << distance;
  }
}

TEST(PageLayout, AnEmptyParagraphKeepsItsPlaceBesideWhatLiesInFront) {
  const ContextPtr context = make_text_context();
  TextFlow flow = flow_of("one");
  flow.paragraphs.push_back(flow_of("\u2028").paragraphs[0]);  // empty: its end a line break
  flow.paragraphs.push_back(flow_of("two").paragraphs[0]);
  const double line = lay_out_text(context.get(), flow_of("one"), 300).height;
  // Across the whole width, from a fifth into the empty paragraph's line down 100 points.
  const Box picture{0, line * 1.2, 300, 100};
  const LaidOutText laid = lay_out_text(context.get(), flow, 300, {picture});
  ASSERT_EQ(laid.paragraphs.size(), 3u);
  EXPECT_NEAR(laid.paragraphs[1].y, line, 0.01) << "the empty paragraph stays under the picture";
  const double below = 2 * line + std::ceil((picture.bottom() - 2 * line) / line) * line;
  EXPECT_NEAR(laid.paragraphs[2].y, below, 0.01) << "the text after it goes on at its first line clear of the picture";
}

// A line with no room beside what lies in front moves down by whole lines of its paragraph
// until it is clear (a poster's text under its picture); the space after the paragraph is
// not one of them.
TEST(PageLayout, ALineWithNoRoomBesideWhatLiesInFrontMovesDownByWholeLines) {
  const ContextPtr context = make_text_context();
  const double line = lay_out_text(context.get(), flow_of("one"), 300).height;
  struct Case {
    double space_after;
    double picture_bottom;  // in lines
    double first_line;      // where the paragraph's first line goes, in lines
  };
  const Case cases[] = {{0, 2.5, 3}, {8, 2.5, 3}, {0, 3.0, 3}, {0, 0.2, 1}};
  for (const Case& c : cases) {
    TextFlow flow = flow_of("one two");
    flow.paragraphs[0].style.space_after = c.space_after;
    const Box picture{0, 0, 300, c.picture_bottom * line};
    const LaidOutText laid = lay_out_text(context.get(), flow, 300, {picture});
    ASSERT_FALSE(laid.paragraphs.empty());
    EXPECT_NEAR(laid.paragraphs[0].y, c.first_line * line, 0.01) << c.space_after << " " << c.picture_bottom;
  }
}

TEST(PageLayout, TableRowsGrowToTheirTextAndCellsAlignTheirs) {
  const ContextPtr context = make_text_context();
  Table table;
  table.box = {10, 20, 144, 86.4};
  table.column_widths = {72, 72};
  table.row_heights = {14.4, 72};
  TableCell tall;
  tall.text = flow_of("a long text that needs several lines in a cell of one inch");
  TableCell beside;
  beside.column = 1;
  TableCell below;
  below.column = 1;
  below.row = 1;
  below.vertical_align = TableCell::VerticalAlign::bottom;
  below.text = flow_of("x");
  table.cells = {tall, beside, below};
  Item item;
  item.drawing = table;
  LinkedStories stories;
  const LaidOutItem laid = lay_out_item(context.get(), {item}, 0, stories);
  const auto* cells = std::get_if<LaidOutTable>(&laid);
  ASSERT_TRUE(cells);
  ASSERT_EQ(cells->cells.size(), 3u);
  const LaidOutCell& first = cells->cells[0];
  EXPECT_DOUBLE_EQ(first.left, 10);
  EXPECT_DOUBLE_EQ(first.top, 20);
  EXPECT_DOUBLE_EQ(first.right, 82);
  EXPECT_GT(first.bottom, 20 + 3 * 14) << "the first row grew to hold its lines";
  EXPECT_GE(first.text.lines.size(), 3u);
  EXPECT_FALSE(first.text.overflow) << "a cell shows all its lines";
  EXPECT_DOUBLE_EQ(cells->cells[1].bottom, first.bottom) << "its neighbour grew with it";
  const LaidOutCell& last = cells->cells[2];
  EXPECT_DOUBLE_EQ(last.top, first.bottom) << "the second row follows the grown first";
  ASSERT_EQ(last.text.lines.size(), 1u);
  EXPECT_DOUBLE_EQ(last.bottom, last.top + 72);
  EXPECT_GT(last.text.lines[0].baseline, last.top + 54) << "set at the cell's foot";
  EXPECT_LT(last.text.lines[0].baseline, last.bottom);

  // Anything else lays out no text.
  Item shape;
  EXPECT_TRUE(std::holds_alternative<std::monostate>(lay_out_item(context.get(), {shape}, 0, stories)));
}

}  // namespace
}  // namespace pubserver
