// The font libmspub reads for runs of Latin text, in hand-made text streams: the first entry of
// a run's font list set to the Latin entry's font, a list with no Latin entry hidden so that
// the paragraph style's font applies, and every other byte of the stream as it was.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/read/quill_2002/latin_fonts.h"
#include "stream_builder_2002.h"

namespace pubserver {
namespace {

using testing::Bytes;
using testing::counted;
using testing::nested;

constexpr uint16_t run_font = 0xffff;

// A font list: per script, its entry holding a font's index as a 2-byte block.
Bytes font_list(const std::vector<std::pair<uint8_t, uint16_t>>& entries) {
  std::vector<Bytes> listed;
  for (const auto& [script, font] : entries) {
    listed.push_back(nested(script, counted({{0x00, 0x18, static_cast<unsigned char>(font & 0xff),
                                              static_cast<unsigned char>(font >> 8)}})));
  }
  return nested(0x24, counted(listed), 0x8a);
}

const Bytes bold = {0x02, 0x0a};

// A run of a story: its text and its style.
struct Run {
  std::u16string text;
  Bytes style;  // a counted list of blocks
};
constexpr std::size_t text_at = testing::first_text_chunk(2);

// A text stream of one story made of the runs, each in a style of its own.
Bytes stream_of(const std::vector<Run>& runs) {
  std::u16string story;
  std::vector<std::pair<std::size_t, Bytes>> table;
  for (const Run& run : runs) {
    story += run.text;
    table.emplace_back(run.text.size(), run.style);
  }
  return testing::text_stream(
      {{"TEXT", 0, testing::story_text({story})}, {"FDPC", 0, testing::character_table(text_at, table)}});
}

// Where the bytes differ, and what the copy holds there.
std::vector<std::pair<std::size_t, unsigned char>> changes(const Bytes& before, const Bytes& after) {
  std::vector<std::pair<std::size_t, unsigned char>> out;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i] != after[i]) out.emplace_back(i, after[i]);
  }
  return out;
}

std::size_t find(const Bytes& bytes, const Bytes& part, std::size_t from = 0) {
  for (std::size_t i = from; i + part.size() <= bytes.size(); ++i) {
    if (std::equal(part.begin(), part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i))) return i;
  }
  return bytes.size();
}

TEST(LatinFonts, LatinRunsGiveLibmspubTheFontPublisherDrawsThemWith) {
  enum class Then { hidden, first_entry_set, unchanged };
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, uint16_t>> entries;
    Then then;
    uint16_t first_font = 0;  // for `first_entry_set`
  };
  const Case cases[] = {
      // A "Result:" heading: Times New Roman for the run, its Latin letters left to the style.
      {"no Latin entry", {{0, 28}, {2, run_font}, {3, run_font}}, Then::hidden},
      {"scripts other than Latin only", {{5, 3}, {6, 3}}, Then::hidden},
      {"a Latin entry of its own", {{0, 28}, {1, 5}, {2, 28}}, Then::first_entry_set, 5},
      {"a Latin entry that takes the run's font", {{0, 28}, {1, run_font}, {2, run_font}}, Then::unchanged},
      {"the Latin entry first", {{1, 7}, {2, 4}}, Then::unchanged},
  };
  for (const Case& c : cases) {
    const Bytes list = font_list(c.entries);
    const Bytes stream = stream_of({{u"Result: ", counted({bold, list})}});
    const std::size_t at = find(stream, list);
    ASSERT_LT(at, stream.size()) << c.name;
    const auto out = name_latin_fonts(stream);
    if (c.then == Then::unchanged) {
      EXPECT_FALSE(out) << c.name;
      continue;
    }
    ASSERT_TRUE(out) << c.name;
    ASSERT_EQ(out->size(), stream.size()) << c.name;
    const auto changed = changes(stream, *out);
    if (c.then == Then::hidden) {
      // The list's own id, nothing else.
      ASSERT_EQ(changed.size(), 1u) << c.name;
      EXPECT_EQ(changed[0].first, at) << c.name;
      EXPECT_NE(changed[0].second, 0x24) << c.name;
      continue;
    }
    // The first entry's value: id, format, length (4), the entry's block id and format, then it.
    const std::size_t value = at + 2 + 4 + 2 + 4 + 2;
    EXPECT_EQ((*out)[value] | ((*out)[value + 1] << 8), c.first_font) << c.name;
    for (const auto& [place, byte] : changed)
      EXPECT_TRUE(place == value || place == value + 1) << c.name << " at " << place;
  }
}

// A run of another script keeps its list, and so does a style it shares with Latin text: the
// list's first entry is what libmspub draws its letters with.
TEST(LatinFonts, StylesOfTextInOtherScriptsAreLeftAsTheyAre) {
  const Bytes greek = counted({font_list({{0, 28}, {5, 3}})});
  EXPECT_FALSE(name_latin_fonts(stream_of({{u"\u03b1\u03b2\u03b3", greek}})));
  // The same style for both runs: the table names one place twice.
  Bytes shared = stream_of({{u"alpha ", greek}, {u"\u03b1", greek}});
  const std::size_t table = text_at + 2 * 7;
  ASSERT_EQ(shared[table], 2);
  const std::size_t places = table + 8 + 4 * 2;
  testing::put16(shared, places + 2, shared[places] | (shared[places + 1] << 8));
  EXPECT_FALSE(name_latin_fonts(shared));
  // A Latin run in a style of its own beside it changes.
  const Bytes apart = stream_of({{u"\u03b1", greek}, {u"alpha", counted({font_list({{0, 28}, {5, 3}})})}});
  const auto out = name_latin_fonts(apart);
  ASSERT_TRUE(out);
  EXPECT_EQ(changes(apart, *out).size(), 1u);
}

TEST(LatinFonts, NothingChangesWhereTheStreamDoesNotHoldTogether) {
  const Bytes list = font_list({{0, 28}, {2, run_font}});
  Bytes overlong = stream_of({{u"Result:", counted({list})}});
  const std::size_t style = find(overlong, list) - 4;
  testing::put32(overlong, style, 0x7fff);  // a style longer than its table
  Bytes wide_entry =
      stream_of({{u"Result:", counted({nested(0x24, counted({nested(0, counted({testing::block(0, 28)}))}), 0x8a)})}});
  Bytes looping = stream_of({{u"Result:", counted({list})}});
  testing::put32(looping, 0x18 + 4, 0x18);  // the chunk list names itself as the next
  Bytes cut = stream_of({{u"Result:", counted({list})}});
  cut.resize(text_at + 4);
  struct Case {
    const char* name;
    Bytes stream;
  };
  const Case cases[] = {
      {"a style longer than its table", overlong},
      {"a font entry of four bytes", wide_entry},
      {"a stream cut in its text", cut},
      {"no text", testing::text_stream({{"FDPC", 0, testing::character_table(text_at, {{7, counted({list})}})}})},
  };
  for (const Case& c : cases) EXPECT_FALSE(name_latin_fonts(c.stream)) << c.name;
  // A chunk list that loops ends where it began, as libmspub's does: the one list is read.
  EXPECT_TRUE(name_latin_fonts(looping));
}

}  // namespace
}  // namespace pubserver
