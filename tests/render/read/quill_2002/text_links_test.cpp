// Links on text, read from hand-made text and Contents streams (each link token's letters and
// its address) and marked on the text libmspub hands over.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "contents_builder.h"
#include "render/read/quill_2002/text_links.h"
#include "stream_builder_2002.h"

namespace pubserver {
namespace {

using namespace testing;

struct Token {
  uint32_t place = 0;
  std::vector<Bytes> blocks;  // its own: kind (0x00), length (0x01)
  uint32_t entry = 0;         // in the address table
};

// A token table as Publisher writes one with links: the places, each token's blocks, each
// token's entry, then the address table.
Bytes link_tokens(const std::vector<Token>& tokens, uint32_t end, const std::vector<std::u16string>& uris) {
  Bytes out;
  append32(out, static_cast<uint32_t>(tokens.size()));
  append32(out, 12);
  append32(out, 0x1ffff);
  for (const Token& token : tokens) append32(out, token.place);
  append32(out, end);
  for (const Token& token : tokens) append(out, counted(token.blocks));
  for (const Token& token : tokens) append(out, counted({block(0x00, token.entry)}));
  Bytes strings;
  std::vector<uint32_t> offsets;
  for (const std::u16string& uri : uris) {
    offsets.push_back(static_cast<uint32_t>(4 * uris.size() + strings.size()));
    strings.push_back(static_cast<unsigned char>(uri.size() & 0xff));
    strings.push_back(static_cast<unsigned char>(uri.size() >> 8));
    for (const char16_t unit : uri) {
      strings.push_back(static_cast<unsigned char>(unit & 0xff));
      strings.push_back(static_cast<unsigned char>(unit >> 8));
    }
  }
  append32(out, static_cast<uint32_t>(4 * uris.size() + strings.size()));
  append32(out, static_cast<uint32_t>(uris.size()));
  append32(out, 0x38014dc6);
  append32(out, 0);
  append32(out, 0);
  for (const uint32_t offset : offsets) append32(out, offset);
  append(out, strings);
  return out;
}

// Story 7, shown by shape 1: "Mail me or see our site\r", its links on "me" and on "our
// site"; the second token keeps the first's kind and says only its own length.
Bytes quill_with(const Bytes& tokens) {
  const std::vector<std::u16string> stories = {u"Mail me or see our site\r"};
  return text_stream({{"TEXT", 0, story_text(stories)},
                      {"STRS", 0, story_lengths(stories)},
                      {"SYID", 0, story_ids({7})},
                      {"TOKN", 0, tokens}});
}

TEST(TextLinksRead, EachLinkTokenGivesItsLettersAndItsAddressAsTheFileHoldsIt) {
  const Bytes tokens =
      link_tokens({{5, {block(0x00, 2240), block(0x01, 2), block(0x02, 1)}, 1}, {15, {block(0x01, 8)}, 0}}, 24,
                  {u"https://example.org/a?b=c&d=%C3%A9", u"mailto:me@example.org"});
  const auto read = read_text_links(quill_with(tokens), contents_stream({{block(0x27, 7)}}));
  ASSERT_EQ(read.count(1), 1u);
  EXPECT_EQ(read.at(1), (std::vector<StoryLink>{{"me", "mailto:me@example.org"},
                                                {"our site", "https://example.org/a?b=c&d=%C3%A9"}}));

  // A token of another kind (a page number), and a story no shape shows: no link.
  const Bytes field = link_tokens({{5, {block(0x00, 0), block(0x01, 1)}, 0}}, 24, {u"https://example.org/"});
  EXPECT_TRUE(read_text_links(quill_with(field), contents_stream({{block(0x27, 7)}})).empty());
  EXPECT_TRUE(read_text_links(quill_with(tokens), contents_stream({{block(0x27, 9)}})).empty());
}

// A damaged table gives what it holds whole and nothing else: every cut of it is read safely.
TEST(TextLinksRead, EveryCutOfATokenTableIsReadSafely) {
  const Bytes tokens = link_tokens({{5, {block(0x00, 2240), block(0x01, 2)}, 0}}, 24, {u"mailto:me@example.org"});
  const Bytes contents = contents_stream({{block(0x27, 7)}});
  for (std::size_t size = 0; size <= tokens.size(); ++size) {
    const auto read = read_text_links(quill_with(Bytes(tokens.begin(), tokens.begin() + size)), contents);
    for (const auto& [shape, links] : read) {
      for (const StoryLink& link : links) EXPECT_EQ(link.uri, "mailto:me@example.org") << size;
    }
  }
  // An entry past the table, and a length past the story: no link.
  const Bytes past = link_tokens({{5, {block(0x00, 2240), block(0x01, 2)}, 3}}, 24, {u"mailto:me@example.org"});
  EXPECT_TRUE(read_text_links(quill_with(past), contents).empty());
  const Bytes longer = link_tokens({{5, {block(0x00, 2240), block(0x01, 40)}, 0}}, 24, {u"mailto:me@example.org"});
  EXPECT_TRUE(read_text_links(quill_with(longer), contents).empty());
}

// Each link is marked where its letters stand, after the one before it: the same letters
// earlier in the text are not it, and letters the text does not hold mark nothing.
TEST(TextLinksPlaced, EachLinkIsFoundByItsLettersInTheTextsOrder) {
  TextFlow flow;
  flow.paragraphs.emplace_back();
  flow.append({}, "site: see our site");
  flow.paragraphs.emplace_back();
  flow.append({}, "or mail me");
  const std::vector<StoryLink> links = {{"our site", "https://example.org/"},
                                        {"site", "https://example.org/two"},
                                        {"me", "mailto:me@example.org"},
                                        {"gone", "https://example.org/gone"}};
  EXPECT_EQ(place_text_links(flow, links), 2u);
  EXPECT_EQ(flow.links, (std::vector<TextLink>{{{0, 10}, {0, 18}, "https://example.org/"},
                                               {{1, 8}, {1, 10}, "mailto:me@example.org"}}));

  // A box that takes the story up after its first paragraph keeps the second's link.
  const TextFlow tail = flow.tail_from({1, 3});
  EXPECT_EQ(tail.links, (std::vector<TextLink>{{{0, 5}, {0, 7}, "mailto:me@example.org"}}));
}

}  // namespace
}  // namespace pubserver
