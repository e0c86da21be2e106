// Publisher 2010's outlined letters, read from hand-made text and Contents streams and given
// to the text libmspub hands over: which letters, with which outline, and that a damaged
// stream or a text that is not the story's gives none.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/read/quill_2002/text_outline.h"
#include "stream_builder_2002.h"

namespace pubserver {
namespace {

using namespace testing;

// A character style: plain, or with an outline of a colour-list entry and a width in EMU.
Bytes character_style(std::optional<std::pair<uint32_t, uint32_t>> outline) {
  if (!outline) return counted({});
  const Bytes outline_block = nested(0x59,
                                     counted({block(0x00, 0x3801), block(0x01, outline->first), block(0x02, 100000),
                                              block(0x07, outline->second)}),
                                     0x8a);
  return counted({block(0x0c, 609600), outline_block});
}

struct Run {
  std::size_t units;  // how many characters it covers
  std::optional<std::pair<uint32_t, uint32_t>> outline;
};

struct Story {
  uint32_t id;
  std::u16string text;
};

// A text stream: its chunk list at 0x18, then the text, the stories' lengths and ids, the
// colour list and one character table.
Bytes text_stream(const std::vector<Story>& stories, const std::vector<Run>& runs,
                  const std::vector<uint32_t>& colours) {
  std::vector<std::u16string> texts;
  std::vector<uint32_t> ids;
  for (const Story& story : stories) {
    texts.push_back(story.text);
    ids.push_back(story.id);
  }
  Bytes colour_list;
  append32(colour_list, static_cast<uint32_t>(colours.size()));
  append32(colour_list, 0);
  append32(colour_list, 0);
  for (const uint32_t colour : colours) append(colour_list, counted({block(0x01, colour)}));
  std::vector<std::pair<std::size_t, Bytes>> styled;
  for (const Run& run : runs) styled.emplace_back(run.units, character_style(run.outline));
  // The character table's run ends are offsets into the stream: the text comes first.
  return testing::text_stream({{"TEXT", 0, story_text(texts)},
                               {"STRS", 0, story_lengths(texts)},
                               {"SYID", 0, story_ids(ids)},
                               {"PL  ", 0, colour_list},
                               {"FDPC", 0, character_table(first_text_chunk(5), styled)}});
}

// A 2002+ Contents stream whose chunks 1, 2, ... are shapes showing the stories given, and
// whose palette holds `palette_entries`; chunk 0 is the palette.
Bytes contents_stream(const std::vector<uint32_t>& shown_stories, const std::vector<uint32_t>& palette_entries) {
  std::vector<Bytes> entries;
  for (const uint32_t colour : palette_entries) entries.push_back(nested(0, counted({block(0x1, colour)})));
  std::vector<ContentsChunk> chunks{{0x5c, {nested(0, counted(entries), 0xa0)}}};
  for (const uint32_t story : shown_stories) chunks.push_back({0x21, {block(0x27, story, 0x20)}});
  return contents_stream_of(chunks, 0x20);
}

constexpr uint32_t orange = 0x317ded;  // 0x00bbggrr
const Rgb orange_rgb{0xed / 255.0, 0x7d / 255.0, 0x31 / 255.0};

TEST(LetterOutlinesRead, EachStoryKeepsItsOutlinedLettersWithTheirColourAndWidth) {
  // Two stories: "ab\r" plain, then "Did you?\r" whose "you" is outlined with colour-list
  // entry 1 (palette entry 1: orange) 0.875 points wide.
  const Bytes quill = text_stream({{7, u"ab\r"}, {9, u"Did you?\r"}},
                                  {{3, std::nullopt}, {4, std::nullopt}, {3, std::pair{1u, 11113u}}, {2, std::nullopt}},
                                  {0x00000000, 0x08000001});
  // Shapes 1 and 2 show story 9 (a box and the box it runs on into), shape 3 story 7.
  const Bytes contents = contents_stream({9, 9, 7}, {orange});
  const auto read = read_letter_outlines(quill, contents);
  ASSERT_EQ(read.size(), 2u);
  for (const uint32_t shape : {1u, 2u}) {
    ASSERT_TRUE(read.count(shape)) << shape;
    const StoryLetterOutlines& story = read.at(shape);
    EXPECT_EQ(story.text, u"Did you?\r");
    ASSERT_EQ(story.runs.size(), 1u);
    EXPECT_EQ(story.runs[0].start, 4u);
    EXPECT_EQ(story.runs[0].end, 7u);
    EXPECT_EQ(story.runs[0].outline.colour, orange_rgb);
    EXPECT_NEAR(story.runs[0].outline.width, 0.875, 0.001);
  }

  // A colour the list lacks, and an outline of no width, outline nothing.
  EXPECT_TRUE(read_letter_outlines(text_stream({{9, u"Did you?\r"}}, {{4, std::nullopt}, {5, std::pair{5u, 11113u}}},
                                                    {0, 0x08000001}),
                                        contents)
                  .empty());
  EXPECT_TRUE(read_letter_outlines(text_stream({{9, u"Did you?\r"}}, {{4, std::nullopt}, {5, std::pair{1u, 0u}}},
                                                    {0, 0x08000001}),
                                        contents)
                  .empty());
  // A story no shape shows.
  EXPECT_TRUE(read_letter_outlines(quill, contents_stream({7}, {orange})).empty());
}

TEST(LetterOutlinesRead, EveryCutAndEveryFlippedByteIsReadSafely) {
  const Bytes quill = text_stream({{9, u"Did you?\r"}}, {{4, std::nullopt}, {5, std::pair{1u, 11113u}}}, {0, 0x08000001});
  const Bytes contents = contents_stream({9}, {orange});
  ASSERT_EQ(read_letter_outlines(quill, contents).size(), 1u);
  for (std::size_t length = 0; length < quill.size(); ++length) {
    const Bytes cut(quill.begin(), quill.begin() + static_cast<std::ptrdiff_t>(length));
    for (const auto& [shape, story] : read_letter_outlines(cut, contents)) {
      for (const OutlinedLetters& run : story.runs) EXPECT_LE(run.end, story.text.size()) << "cut to " << length;
    }
  }
  for (std::size_t at = 0; at < quill.size(); ++at) {
    Bytes flipped = quill;
    flipped[at] ^= 0xff;
    for (const auto& [shape, story] : read_letter_outlines(flipped, contents)) {
      for (const OutlinedLetters& run : story.runs) EXPECT_LE(run.end, story.text.size()) << "byte " << at;
    }
  }
  for (std::size_t length = 0; length < contents.size(); ++length) {
    (void)read_letter_outlines(quill, Bytes(contents.begin(), contents.begin() + static_cast<std::ptrdiff_t>(length)));
  }
}

// The flow's runs as "text" or "[text]" for outlined letters, paragraphs split by "|".
std::string marked(const TextFlow& flow) {
  std::string out;
  for (const Paragraph& paragraph : flow.paragraphs) {
    if (!out.empty()) out += '|';
    for (const TextRun& run : paragraph.runs) out += run.style.letter_outline ? '[' + run.text + ']' : run.text;
  }
  return out;
}

TEST(LetterOutlinesGiven, TheStorysOutlinedLettersAreOutlinedInTheTextLibmspubHandsOver) {
  const LetterOutline outline{orange_rgb, 0.875};
  SpanStyle bold;
  bold.bold = true;
  struct Case {
    const char* name;
    std::u16string story;
    std::vector<std::pair<std::size_t, std::size_t>> outlined;  // units
    std::vector<std::vector<std::pair<bool, std::string>>> flow;  // paragraphs of runs (bold?, text)
    std::string expected;  // "" where the flow is left as it was
  };
  const Case cases[] = {
      {"a word", u"Say DID it\r", {{4, 7}}, {{{false, "Say DID it"}}}, "Say [DID] it"},
      {"across runs and paragraphs", u"ab\rcd\r", {{1, 4}}, {{{false, "a"}, {true, "b"}}, {{false, "cd"}}}, "a[b]|[c]d"},
      {"two stretches of one run", u"one two three\r", {{0, 3}, {8, 13}}, {{{false, "one two three"}}}, "[one] two [three]"},
      {"a letter beyond the BMP", u"x\U0001F600y\r", {{1, 3}}, {{{false, "x\U0001F600y"}}}, "x[\U0001F600]y"},
      {"a line break and a tab", u"a\vb\tc\r", {{2, 5}}, {{{false, "a\u2028b\tc"}}}, "a\u2028[b\tc]"},
      {"a text that is not the story's", u"Say DID it\r", {{4, 7}}, {{{false, "Say DAD it"}}}, ""},
      {"a story longer than the text", u"Say DID it again\r", {{4, 7}}, {{{false, "Say DID it"}}}, ""},
  };
  for (const Case& c : cases) {
    TextFlow flow;
    for (const auto& paragraph : c.flow) {
      flow.paragraphs.emplace_back();
      for (const auto& [is_bold, text] : paragraph) flow.paragraphs.back().runs.push_back({is_bold ? bold : SpanStyle{}, text});
    }
    const std::string before = marked(flow);
    StoryLetterOutlines story{c.story, {}};
    for (const auto& [start, end] : c.outlined) story.runs.push_back({start, end, outline});
    const bool given = apply_letter_outlines(flow, story);
    EXPECT_EQ(given, !c.expected.empty()) << c.name;
    EXPECT_EQ(marked(flow), c.expected.empty() ? before : c.expected) << c.name;
  }
  // A cut run keeps its style on both sides.
  TextFlow flow;
  flow.paragraphs.push_back({{}, {{bold, "Say DID it"}}, std::nullopt, std::nullopt});
  ASSERT_TRUE(apply_letter_outlines(flow, {u"Say DID it", {{4, 7, outline}}}));
  for (const TextRun& run : flow.paragraphs[0].runs) EXPECT_TRUE(run.style.bold) << run.text;
  EXPECT_EQ(flow.paragraphs[0].runs[1].style.letter_outline, outline);
}

}  // namespace
}  // namespace pubserver
