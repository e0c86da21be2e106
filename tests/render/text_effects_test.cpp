// Publisher 2010's outlined letters, read from hand-made text and Contents streams and given
// to the text libmspub hands over: which letters, with which outline, and that a damaged
// stream or a text that is not the story's gives none.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/read/text_effects_2002.h"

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

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A block of four bytes of data.
Bytes block(uint8_t id, uint32_t value) {
  Bytes out{id, 0x22};
  append32(out, value);
  return out;
}

// Blocks after a 32-bit length that counts itself: a style, a colour entry, a nested block's data.
Bytes counted(const std::vector<Bytes>& blocks) {
  Bytes body;
  for (const Bytes& b : blocks) append(body, b);
  Bytes out;
  append32(out, static_cast<uint32_t>(body.size() + 4));
  append(out, body);
  return out;
}

// A character style: plain, or with an outline of a colour-list entry and a width in EMU.
Bytes character_style(std::optional<std::pair<uint32_t, uint32_t>> outline) {
  if (!outline) return counted({});
  Bytes nested{0x59, 0x8a};
  append(nested, counted({block(0x00, 0x3801), block(0x01, outline->first), block(0x02, 100000),
                          block(0x07, outline->second)}));
  return counted({block(0x0c, 609600), nested});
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
  const char* const names[] = {"TEXT", "STRS", "SYID", "PL  ", "FDPC"};
  constexpr std::size_t list = 0x18, first_chunk = list + 8 + 5 * 24;
  Bytes out(first_chunk, 0);
  put16(out, list + 2, 5);
  put32(out, list + 4, 0xffffffff);
  std::vector<Bytes> chunks(5);
  for (const Story& story : stories) {
    for (const char16_t unit : story.text) put16(chunks[0], chunks[0].size(), unit);
  }
  append32(chunks[1], static_cast<uint32_t>(stories.size()));
  append32(chunks[1], 4);
  for (const Story& story : stories) append32(chunks[1], static_cast<uint32_t>(story.text.size()));
  append32(chunks[2], 0);
  append32(chunks[2], static_cast<uint32_t>(stories.size()));
  for (const Story& story : stories) append32(chunks[2], story.id);
  append32(chunks[3], static_cast<uint32_t>(colours.size()));
  append32(chunks[3], 0);
  append32(chunks[3], 0);
  for (const uint32_t colour : colours) append(chunks[3], counted({block(0x01, colour)}));
  // The character table's run ends are offsets into the stream: the text comes first.
  Bytes& table = chunks[4];
  put16(table, 0, static_cast<uint32_t>(runs.size()));
  put32(table, 2, 0);
  put16(table, 6, 0);
  std::size_t end = first_chunk;
  std::size_t place = 8 + 6 * runs.size();
  Bytes styles;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    end += 2 * runs[i].units;
    put32(table, 8 + 4 * i, static_cast<uint32_t>(end));
    const Bytes style = character_style(runs[i].outline);
    put16(table, 8 + 4 * runs.size() + 2 * i, static_cast<uint32_t>(place + styles.size()));
    append(styles, style);
  }
  append(table, styles);
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t at = list + 8 + 24 * i;
    for (std::size_t letter = 0; letter < 4; ++letter) out[at + 2 + letter] = static_cast<unsigned char>(names[i][letter]);
    put32(out, at + 16, static_cast<uint32_t>(out.size()));
    put32(out, at + 20, static_cast<uint32_t>(chunks[i].size()));
    append(out, chunks[i]);
  }
  return out;
}

// A 2002+ Contents stream whose chunks 1, 2, ... are shapes showing the stories given, and
// whose palette holds `palette_entries`; chunk 0 is the palette.
Bytes contents_stream(const std::vector<uint32_t>& shown_stories, const std::vector<uint32_t>& palette_entries) {
  Bytes out(0x20, 0);
  out[0] = 0xe8;
  out[1] = 0xac;
  out[2] = 0x2c;
  std::vector<std::pair<uint32_t, uint32_t>> directory;  // type, offset
  std::vector<Bytes> entries;
  for (const uint32_t colour : palette_entries) {
    Bytes entry{0, 0x88};
    append(entry, counted({block(0x1, colour)}));
    entries.push_back(entry);
  }
  Bytes palette{0, 0xa0};
  append(palette, counted(entries));
  directory.emplace_back(0x5c, static_cast<uint32_t>(out.size()));
  append(out, counted({palette}));
  for (const uint32_t story : shown_stories) {
    directory.emplace_back(0x21, static_cast<uint32_t>(out.size()));
    Bytes text_id{0x27, 0x20};
    append32(text_id, story);
    append(out, counted({text_id}));
  }
  put32(out, 0x1a, static_cast<uint32_t>(out.size()));
  append32(out, 0);
  std::vector<Bytes> listed;
  for (const auto& [type, offset] : directory) {
    Bytes entry{0, 0x88};
    Bytes type_block{0x2, 0x20}, offset_block{0x4, 0x20};
    append32(type_block, type);
    append32(offset_block, offset);
    append(entry, counted({type_block, offset_block}));
    listed.push_back(entry);
  }
  Bytes dir{0, 0x90};
  append(dir, counted(listed));
  append(out, dir);
  return out;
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
  const auto read = read_letter_outlines_2002(quill, contents);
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
  EXPECT_TRUE(read_letter_outlines_2002(text_stream({{9, u"Did you?\r"}}, {{4, std::nullopt}, {5, std::pair{5u, 11113u}}},
                                                    {0, 0x08000001}),
                                        contents)
                  .empty());
  EXPECT_TRUE(read_letter_outlines_2002(text_stream({{9, u"Did you?\r"}}, {{4, std::nullopt}, {5, std::pair{1u, 0u}}},
                                                    {0, 0x08000001}),
                                        contents)
                  .empty());
  // A story no shape shows.
  EXPECT_TRUE(read_letter_outlines_2002(quill, contents_stream({7}, {orange})).empty());
}

TEST(LetterOutlinesRead, EveryCutAndEveryFlippedByteIsReadSafely) {
  const Bytes quill = text_stream({{9, u"Did you?\r"}}, {{4, std::nullopt}, {5, std::pair{1u, 11113u}}}, {0, 0x08000001});
  const Bytes contents = contents_stream({9}, {orange});
  ASSERT_EQ(read_letter_outlines_2002(quill, contents).size(), 1u);
  for (std::size_t length = 0; length < quill.size(); ++length) {
    const Bytes cut(quill.begin(), quill.begin() + static_cast<std::ptrdiff_t>(length));
    for (const auto& [shape, story] : read_letter_outlines_2002(cut, contents)) {
      for (const OutlinedLetters& run : story.runs) EXPECT_LE(run.end, story.text.size()) << "cut to " << length;
    }
  }
  for (std::size_t at = 0; at < quill.size(); ++at) {
    Bytes flipped = quill;
    flipped[at] ^= 0xff;
    for (const auto& [shape, story] : read_letter_outlines_2002(flipped, contents)) {
      for (const OutlinedLetters& run : story.runs) EXPECT_LE(run.end, story.text.size()) << "byte " << at;
    }
  }
  for (std::size_t length = 0; length < contents.size(); ++length) {
    (void)read_letter_outlines_2002(quill, Bytes(contents.begin(), contents.begin() + static_cast<std::ptrdiff_t>(length)));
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
