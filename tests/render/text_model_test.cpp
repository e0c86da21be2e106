// The model's text: runs of one style joined into a flow, and a story's flow shared out
// among the boxes of its chain.
#include <gtest/gtest.h>

#include "render/document/text_flow.h"
#include "render/layout/linked_stories.h"

namespace pubserver {
namespace {

TEST(TextFlow, JoinsRunsOfOneStyleAndSeparatesOthers) {
  TextFlow flow;
  SpanStyle plain;
  SpanStyle bold;
  bold.bold = true;
  flow.append(plain, "one ");
  flow.append(plain, "two ");
  flow.append(bold, "three");
  // The empty text carries the last run's style, so the flow must still hold two runs, with
  // "three" unchanged.
  flow.append(bold, "");
  ASSERT_EQ(flow.paragraphs.size(), 1u) << "text before any paragraph opens one";
  ASSERT_EQ(flow.paragraphs[0].runs.size(), 2u);
  EXPECT_EQ(flow.paragraphs[0].runs[0].text, "one two ");
  EXPECT_EQ(flow.paragraphs[0].runs[1].text, "three");
  EXPECT_FALSE(flow.empty());
  EXPECT_TRUE(TextFlow{}.empty());
}

// Two paragraphs; the first in two runs of different styles, indented, with space before.
TextFlow two_paragraph_story() {
  TextFlow flow;
  SpanStyle bold;
  bold.bold = true;
  flow.paragraphs.push_back({});
  flow.paragraphs[0].style.first_line_indent = 12;
  flow.paragraphs[0].style.space_before = 6;
  flow.append(SpanStyle{}, "Once upon ");
  flow.append(bold, "a time");
  // append adds to the last paragraph, so this one has to be pushed before "The end." is appended;
  // otherwise that text would join the first paragraph.
  flow.paragraphs.push_back({});
  flow.append(SpanStyle{}, "The end.");
  return flow;
}

// Each paragraph ends with a bar, even one without text, so "|The end.|" (an emptied first
// paragraph) differs from "The end.|" (no first paragraph), and a flow without paragraphs gives
// "".
std::string text_of(const TextFlow& flow) {
  std::string text;
  for (const Paragraph& paragraph : flow.paragraphs) {
    for (const TextRun& run : paragraph.runs) text += run.text;
    text += '|';
  }
  return text;
}

TEST(TextFlow, ATailStartsMidParagraphWithoutItsIndentOrSpaceBefore) {
  const TextFlow story = two_paragraph_story();
  struct Case {
    TextPosition start;
    const char* text;
  };
  // Bytes count across a paragraph's runs: "Once upon " is 10 and "a time" 6, so byte 12 is two
  // into the second run and 16 is the paragraph's end. A cut there still leaves the paragraph,
  // empty.
  const Case cases[] = {
      {{0, 0}, "Once upon a time|The end.|"},
      {{0, 5}, "upon a time|The end.|"},
      {{0, 12}, "time|The end.|"},   // inside the second run
      {{0, 16}, "|The end.|"},       // at the paragraph's end
      {{1, 4}, "end.|"},
      {{2, 0}, ""},                  // past the story
  };
  for (const Case& c : cases) {
    const TextFlow tail = story.tail_from(c.start);
    EXPECT_EQ(text_of(tail), c.text) << c.start.paragraph << ":" << c.start.byte;
  }
  const TextFlow cut = story.tail_from({0, 12});
  EXPECT_EQ(cut.paragraphs[0].style.first_line_indent, 0);
  EXPECT_EQ(cut.paragraphs[0].style.space_before, 0);
  // The cut drops the first run whole, so runs[0] is now what is left of the bold one, "time".
  EXPECT_TRUE(cut.paragraphs[0].runs[0].style.bold);
  EXPECT_EQ(story.tail_from({0, 0}).paragraphs[0].style.first_line_indent, 12) << "an uncut paragraph keeps its indent";
}

TEST(LinkedStories, EachBoxOfAChainContinuesWhereTheLastStopped) {
  LinkedStories stories;
  const TextFlow story = two_paragraph_story();
  const auto first = stories.portion_for(story);
  EXPECT_EQ(text_of(first.flow), "Once upon a time|The end.|");
  // The position recorded is where the box stopped, the first text it did not show: after "Once ",
  // 5 bytes.
  stories.record(first, TextPosition{0, 5});
  const auto second = stories.portion_for(story);
  EXPECT_EQ(text_of(second.flow), "upon a time|The end.|");
  // The second portion starts at byte 5 of the story, so its byte 7 is the story's byte 12, where
  // the third must begin.
  stories.record(second, TextPosition{0, 7});  // "upon a " shown: its terms, not the story's
  const auto third = stories.portion_for(story);
  EXPECT_EQ(text_of(third.flow), "time|The end.|");
  // A stop in a later paragraph counts from that paragraph's own start, so the third portion's
  // offset of 12 must not be added to it.
  stories.record(third, TextPosition{1, 0});
  const auto fourth = stories.portion_for(story);
  EXPECT_EQ(text_of(fourth.flow), "The end.|");
  // No position means the rest fitted. This portion began inside the story, so the story is now
  // used up.
  stories.record(fourth, std::nullopt);
  EXPECT_TRUE(stories.portion_for(story).flow.empty()) << "boxes after the story's end stay empty";

  TextFlow other;
  other.append(SpanStyle{}, "Another story");
  EXPECT_EQ(text_of(stories.portion_for(other).flow), "Another story|") << "other stories are not affected";
}

TEST(LinkedStories, BoxesThatMerelyRepeatAStoryThatFitsShowItWhole) {
  LinkedStories stories;
  TextFlow heading;
  heading.append(SpanStyle{}, "Class news");
  for (int page = 0; page < 3; ++page) {
    const auto portion = stories.portion_for(heading);
    EXPECT_EQ(text_of(portion.flow), "Class news|") << page;
    // Here too the text fitted, but the portion began at the story's start, so the next box gets
    // the whole story again instead of nothing.
    stories.record(portion, std::nullopt);
  }
}

}  // namespace
}  // namespace pubserver
