// A text stream's stories, read once for every reader of what a story holds: each story's
// place and text, and that a story running past the text, a missing chunk or a text running
// off the stream gives no story to read past its end; and which Contents chunks show each
// story, in which place of its chain.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/read/quill_2002/chunks.h"
#include "stream_builder_2002.h"

namespace pubserver {
namespace {

using namespace testing;

TEST(QuillText, EachStoryIsReadWhereTheTextHoldsIt) {
  const std::vector<std::u16string> stories = {u"One\r", u"Two two\r"};
  const Bytes quill = text_stream(
      {{"TEXT", 0, story_text(stories)}, {"STRS", 0, story_lengths(stories)}, {"SYID", 0, story_ids({5, 9})}});
  const ByteReader in(quill);
  const auto read = quill_text(in);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->stories.size(), 2u);
  EXPECT_EQ(read->stories[1].id, 9u);
  EXPECT_EQ(read->stories[1].start, 4u);
  EXPECT_EQ(read->units(in, read->stories[0]), u"One\r");
  EXPECT_EQ(read->units(in, read->stories[1]), u"Two two\r");
  EXPECT_EQ(read->unit(in, read->stories[1], 3), u' ');
}

TEST(QuillText, NothingPastTheTextIsEverAStory) {
  const std::vector<std::u16string> stories = {u"One\r", u"Two two\r", u"3\r"};
  // The lengths say the second story is longer than the text that is left for it.
  Bytes lengths = story_lengths(stories);
  put32(lengths, 8 + 4, 400);
  const Bytes text = story_text(stories);
  Bytes text_off_the_end =
      text_stream({{"TEXT", 0, text}, {"STRS", 0, story_lengths(stories)}, {"SYID", 0, story_ids({1, 2, 3})}});
  put32(text_off_the_end, 0x18 + 8 + 20, 0x10000);  // the text's length
  struct Case {
    const char* name;
    Bytes quill;
    std::size_t stories;  // what is read; -1: nothing at all
  };
  const std::vector<Case> cases = {
      {"a story past the text ends the list there",
       text_stream({{"TEXT", 0, text}, {"STRS", 0, lengths}, {"SYID", 0, story_ids({1, 2, 3})}}), 1},
      {"no story ids", text_stream({{"TEXT", 0, text}, {"STRS", 0, story_lengths(stories)}}), std::size_t(-1)},
      {"no text", text_stream({{"STRS", 0, story_lengths(stories)}, {"SYID", 0, story_ids({1, 2, 3})}}),
       std::size_t(-1)},
      {"a text running off the stream", text_off_the_end, std::size_t(-1)},
  };
  for (const Case& c : cases) {
    const ByteReader in(c.quill);
    const auto read = quill_text(in);
    if (c.stories == std::size_t(-1)) {
      EXPECT_FALSE(read) << c.name;
      continue;
    }
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(read->stories.size(), c.stories) << c.name;
  }
}

TEST(StoryPlaces, EachChunkThatShowsAStoryNamesItAndItsPlaceInTheChain) {
  // Chunks 1-3 show story 22 as its second, first and third box (the first names no place),
  // chunk 4 story 5 alone, chunk 5 no story; chunk 6 holds the story in a nested block only.
  const Bytes contents = contents_stream({{block(0x27, 22), block(0x28, 1)},
                                          {block(0x27, 22)},
                                          {block(0x28, 2), block(0x27, 22)},
                                          {block(0x27, 5)},
                                          {block(0x28, 4)},
                                          {nested(0x27, counted({}))}});
  EXPECT_EQ(read_story_places(contents),
            (std::map<uint32_t, StoryPlace>{{1, {22, 1}}, {2, {22, 0}}, {3, {22, 2}}, {4, {5, 0}}}));
  for (std::size_t length = 0; length < contents.size(); ++length) {
    for (const auto& [chunk, place] :
         read_story_places(Bytes(contents.begin(), contents.begin() + static_cast<std::ptrdiff_t>(length)))) {
      EXPECT_LT(chunk, 7u) << "cut to " << length;
    }
  }
}

}  // namespace
}  // namespace pubserver
