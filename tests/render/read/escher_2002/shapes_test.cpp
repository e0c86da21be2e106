// WordArt read from hand-made Escher and Contents streams: what a sound stream holds, and
// that a cut or lying one gives no WordArt (or no page for it) instead of reading past its
// end or drawing garbage.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/read/escher_2002/shapes.h"
#include "stream_builder_2002.h"

namespace pubserver {
namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xff));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

void put32(Bytes& out, uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

Bytes utf16(const std::u16string& text) {
  Bytes out;
  for (char16_t unit : text) put16(out, unit);
  put16(out, 0);
  return out;
}

// ---- Escher ----------------------------------------------------------------------------

Bytes record(uint16_t type, uint16_t instance, const Bytes& body, uint16_t version = 0) {
  Bytes out;
  put16(out, static_cast<uint16_t>(instance << 4 | version));
  put16(out, type);
  put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes container(uint16_t type, const std::vector<Bytes>& children) {
  Bytes body;
  for (const Bytes& child : children) body.insert(body.end(), child.begin(), child.end());
  return record(type, 0, body, 0xf);
}

struct Option {
  uint16_t id;
  uint32_t value;
  Bytes data;  // for a complex option
};

Bytes options(const std::vector<Option>& list, uint16_t type = 0xf00b) {
  Bytes table;
  Bytes data;
  for (const Option& option : list) {
    put16(table, option.data.empty() ? option.id : option.id | 0x8000);
    put32(table, option.data.empty() ? option.value : static_cast<uint32_t>(option.data.size()));
    data.insert(data.end(), option.data.begin(), option.data.end());
  }
  table.insert(table.end(), data.begin(), data.end());
  return record(type, static_cast<uint16_t>(list.size()), table, 3);
}

Bytes fields(const std::vector<std::pair<uint16_t, uint32_t>>& list) {
  Bytes out;
  put32(out, 0);  // the length again, which libmspub skips
  for (const auto& [id, value] : list) {
    put16(out, id);
    put32(out, value);
  }
  return out;
}

Bytes shape(uint16_t type, uint32_t flags, uint32_t id, const Bytes& option_record,
            int32_t x1 = 12700 * 10, int32_t y1 = -12700 * 20, int32_t x2 = 12700 * 110, int32_t y2 = 12700 * 20) {
  Bytes fsp;
  put32(fsp, 1000 + id);
  put32(fsp, flags);
  const Bytes anchor = fields({{0x2001, static_cast<uint32_t>(x1)},
                               {0x2002, static_cast<uint32_t>(y1)},
                               {0x2003, static_cast<uint32_t>(x2)},
                               {0x2004, static_cast<uint32_t>(y2)}});
  return container(0xf004, {record(0xf00a, type, fsp, 2), option_record, record(0xf010, 0, anchor),
                            record(0xf011, 0, fields({{0x6801, id}}))});
}

constexpr uint32_t wordart_on = 0x40004000;  // the "WordArt" flag and the bit that sets it

std::vector<Option> liberty_options() {
  return {{0x00c0, 0, utf16(u"Liberty")},
          {0x00c5, 0, utf16(u"Arial Black")},
          {0x00c2, 2, {}},
          {0x00ff, wordart_on | 0x00200020, {}},  // bold
          {0x0181, 0x000000ff, {}},               // red
          {0x01ff, 0x00080000, {}}};              // no line
}

Bytes drawing(const std::vector<Bytes>& shapes) {
  Bytes patriarch_fsp;
  put32(patriarch_fsp, 1024);
  put32(patriarch_fsp, 0x5);
  std::vector<Bytes> members{container(0xf004, {record(0xf00a, 0, patriarch_fsp, 2)})};
  members.insert(members.end(), shapes.begin(), shapes.end());
  Bytes dg = container(0xf002, {record(0xf008, 1, Bytes(8, 0)), container(0xf003, members)});
  dg.insert(dg.end(), 4, 0);  // the tail libmspub skips after a drawing
  return dg;
}

TEST(WordArtEscher, ReadsTheTextFontFrameAndColoursOfPlainWordArt) {
  const Bytes rectangle = shape(1, 0xa00, 0x120, options({{0x0181, 0xffffff, {}}}));
  const Bytes wordart = shape(136, 0xa00, 0x125, options(liberty_options()));
  const EscherShapes read = read_escher_shapes(drawing({rectangle, wordart}));
  EXPECT_EQ(read.top_level, (std::vector<uint32_t>{0x120, 0x125}));
  ASSERT_EQ(read.wordart.size(), 1u);
  const WordArt& art = read.wordart[0];
  EXPECT_EQ(art.shape, 0x125u);
  EXPECT_EQ(art.text, "Liberty");
  EXPECT_EQ(art.font, "Arial Black");
  EXPECT_DOUBLE_EQ(art.frame.x, 10);
  EXPECT_DOUBLE_EQ(art.frame.y, -20);
  EXPECT_DOUBLE_EQ(art.frame.width, 100);
  EXPECT_DOUBLE_EQ(art.frame.height, 40);
  EXPECT_TRUE(art.bold);
  EXPECT_FALSE(art.italic);
  EXPECT_EQ(art.align, WordArt::Align::left);
  ASSERT_TRUE(art.fill);
  EXPECT_EQ(*art.fill, (Rgb{1, 0, 0}));
  EXPECT_FALSE(art.line);
}

// A glow, in the second options table: on by bit 0 of its flags, then its colour (a palette
// entry here), opacity and radius; Publisher keeps a radius of a point with the glow off.
TEST(WordArtEscher, AGlowIsReadWhereItsFlagIsOn) {
  const std::vector<Rgb> palette = {{0, 0, 0}, {91 / 255.0, 155 / 255.0, 213 / 255.0}};
  struct Case {
    const char* name;
    std::vector<Option> tertiary;
    std::optional<WordArt::Glow> expected;
  };
  const Case cases[] = {
      {"Ankara's title",
       {{0x0840, 0x08000001, {}}, {0x0842, 0x6666, {}}, {0x0843, 228600, {}}, {0x087f, 0x10001, {}}},
       WordArt::Glow{palette[1], 0.4, 18}},
      {"off, a point kept", {{0x0843, 12700, {}}, {0x087f, 0x10000, {}}}, std::nullopt},
      {"on without the bit that says so", {{0x0843, 12700, {}}, {0x087f, 0x1, {}}}, std::nullopt},
      {"on, no radius", {{0x0840, 0xff, {}}, {0x087f, 0x10001, {}}}, std::nullopt},
      {"on, a radius past any page", {{0x0840, 0xff, {}}, {0x0843, 0x7fffffff, {}}, {0x087f, 0x10001, {}}},
       WordArt::Glow{{1, 0, 0}, 1, 200}},
  };
  for (const Case& c : cases) {
    Bytes both = options(liberty_options());
    const Bytes tertiary = options(c.tertiary, 0xf122);
    both.insert(both.end(), tertiary.begin(), tertiary.end());
    const EscherShapes read = read_escher_shapes(drawing({shape(136, 0xa00, 7, both)}), palette);
    ASSERT_EQ(read.wordart.size(), 1u) << c.name;
    const auto& glow = read.wordart[0].glow;
    ASSERT_EQ(glow.has_value(), c.expected.has_value()) << c.name;
    if (!glow) continue;
    EXPECT_EQ(glow->colour, c.expected->colour) << c.name;
    EXPECT_NEAR(glow->opacity, c.expected->opacity, 0.001) << c.name;
    EXPECT_NEAR(glow->radius, c.expected->radius, 1e-9) << c.name;
  }
}

TEST(WordArtEscher, UnsetColoursAreWhiteLettersOutlinedInBlackAndLinesBreak) {
  const Bytes wordart = shape(136, 0xa00, 0x125,
                              options({{0x00c0, 0, utf16(u"Two\r\nlines")}, {0x00ff, wordart_on, {}}}));
  const EscherShapes read = read_escher_shapes(drawing({wordart}));
  ASSERT_EQ(read.wordart.size(), 1u);
  EXPECT_EQ(read.wordart[0].text, "Two\nlines");
  EXPECT_EQ(read.wordart[0].fill, (Rgb{1, 1, 1}));
  EXPECT_EQ(read.wordart[0].line, (Rgb{0, 0, 0}));
  EXPECT_DOUBLE_EQ(read.wordart[0].line_width, 0.75);
}

TEST(WordArtEscher, DamagedOrForeignShapesGiveNoWordArt) {
  struct Case {
    const char* name;
    Bytes stream;
  };
  const Bytes good = drawing({shape(136, 0xa00, 0x125, options(liberty_options()))});
  ASSERT_EQ(read_escher_shapes(good).wordart.size(), 1u);
  // The text's data claims more bytes than its options record holds.
  std::vector<Option> lying_text = liberty_options();
  Bytes lying_text_options = options(lying_text);
  lying_text_options[8 + 2] = 0xff;  // the first entry's value: the text's length
  // The options record claims more entries than it has bytes for.
  Bytes lying_count_options = options(liberty_options());
  lying_count_options[0] = 0xf3;
  lying_count_options[1] = 0x0f;
  // The shape container claims to run past the end of its group.
  Bytes lying_container = good;
  lying_container[good.size() - 4 - shape(136, 0xa00, 0x125, options(liberty_options())).size() + 4] = 0xff;
  std::vector<Option> without_flag = liberty_options();
  without_flag[3].value = 0x00200020;
  std::vector<Option> without_text = liberty_options();
  without_text.erase(without_text.begin());
  std::vector<Option> blank_text = liberty_options();
  blank_text[0].data = utf16(u" \n ");
  const Case cases[] = {
      {"cut inside the text", Bytes(good.begin(), good.begin() + static_cast<long>(good.size()) - 90)},
      {"cut inside a record header", Bytes(good.begin(), good.begin() + 5)},
      {"a text longer than its record", drawing({shape(136, 0xa00, 0x125, lying_text_options)})},
      {"more options than bytes", drawing({shape(136, 0xa00, 0x125, lying_count_options)})},
      {"a shape longer than its group", lying_container},
      {"an arch, not plain WordArt", drawing({shape(144, 0xa00, 0x125, options(liberty_options()))})},
      {"no WordArt flag", drawing({shape(136, 0xa00, 0x125, options(without_flag))})},
      {"no text", drawing({shape(136, 0xa00, 0x125, options(without_text))})},
      {"only spaces", drawing({shape(136, 0xa00, 0x125, options(blank_text))})},
      {"nothing", {}},
  };
  for (const Case& c : cases) EXPECT_TRUE(read_escher_shapes(c.stream).wordart.empty()) << c.name;
}

// Every length a stream can be cut to, and every byte of it flipped: the reader stays inside
// the stream (the sanitizer build checks every read) and never makes up a WordArt.
TEST(WordArtEscher, EveryCutAndEveryFlippedByteIsReadSafely) {
  const Bytes good = drawing({shape(1, 0xa00, 0x120, options({})), shape(136, 0xa00, 0x125, options(liberty_options()))});
  for (size_t length = 0; length < good.size(); ++length) {
    const EscherShapes read = read_escher_shapes(Bytes(good.begin(), good.begin() + static_cast<long>(length)));
    // Only the four bytes after the drawing, which nothing reads, may go.
    if (length + 4 < good.size()) {
      EXPECT_TRUE(read.wordart.empty()) << "cut to " << length;
    } else {
      ASSERT_EQ(read.wordart.size(), 1u) << "cut to " << length;
      EXPECT_EQ(read.wordart[0].text, "Liberty");
    }
  }
  for (size_t at = 0; at < good.size(); ++at) {
    Bytes flipped = good;
    flipped[at] ^= 0xff;
    for (const WordArt& art : read_escher_shapes(flipped).wordart) {
      EXPECT_LE(art.text.size(), 3 * 8u) << "byte " << at;
      EXPECT_TRUE(art.frame.width >= 0 && art.frame.height >= 0) << "byte " << at;
    }
  }
}

TEST(WordArtEscher, ShapesInsideAGroupAreNotTopLevelAndTheirWordArtIsLeftAlone) {
  Bytes leader_fsp;
  put32(leader_fsp, 2000);
  put32(leader_fsp, 0x201);  // a group's own shape
  const Bytes leader =
      container(0xf004, {record(0xf00a, 0, leader_fsp, 2), record(0xf011, 0, fields({{0x6801, 0x130}}))});
  const Bytes group = container(0xf003, {leader, shape(136, 0xa00, 0x131, options(liberty_options()))});
  const EscherShapes read = read_escher_shapes(drawing({group, shape(1, 0xa00, 0x140, options({}))}));
  EXPECT_EQ(read.top_level, (std::vector<uint32_t>{0x130, 0x140}));
  EXPECT_TRUE(read.wordart.empty());
}

TEST(WordArtEscher, WordArtIsPlacedOnItsPageAndShapesKeepTheirFramesInOrder) {
  // Frames in points from the page's centre, in drawing order; the WordArt spans 0 to 100
  // across, 0 to 40 down.
  auto at = [](double x, double y) { return std::pair<int32_t, int32_t>{static_cast<int32_t>(x * 12700), static_cast<int32_t>(y * 12700)}; };
  auto framed = [&](uint16_t type, uint32_t id, double x, double y, double width, double height, const Bytes& option_record) {
    const auto [x1, y1] = at(x, y);
    const auto [x2, y2] = at(x + width, y + height);
    return shape(type, 0xa00, id, option_record, x1, y1, x2, y2);
  };
  const Bytes escher = drawing({
      framed(1, 0x120, -50, -50, 300, 300, options({})),         // earlier, under it
      framed(136, 0x125, 0, 0, 100, 40, options(liberty_options())),
      framed(1, 0x126, 50, 10, 100, 100, options({})),          // later, overlapping
      framed(1, 0x127, 200, 200, 10, 10, options({})),          // later, elsewhere
      framed(1, 0x128, 20, 5, 10, 10, options({})),             // later, overlapping, on page 2
      framed(1, 0x129, 40, 20, 20, 40, options({{0x0004, 90u << 16, {}}})),  // later, turned a quarter
  });
  // Page 7 holds all but one of them.
  const std::map<uint32_t, uint32_t> page_of_shape = {{0x120, 7}, {0x125, 7}, {0x126, 7}, {0x127, 7}, {0x128, 8}, {0x129, 7}};
  const EscherShapes read = read_escher_shapes(escher);
  EXPECT_EQ(read.top_level, (std::vector<uint32_t>{0x120, 0x125, 0x126, 0x127, 0x128, 0x129}));
  ASSERT_EQ(read.frames.count(0x126), 1u);
  EXPECT_DOUBLE_EQ(read.frames.at(0x126).x, 50);
  EXPECT_DOUBLE_EQ(read.frames.at(0x126).width, 100);
  // Its anchor holds the turned frame; the frame itself is 40 wide and 20 high about the
  // same centre (50, 40).
  ASSERT_EQ(read.frames.count(0x129), 1u);
  EXPECT_DOUBLE_EQ(read.frames.at(0x129).x, 30);
  EXPECT_DOUBLE_EQ(read.frames.at(0x129).y, 30);
  EXPECT_DOUBLE_EQ(read.frames.at(0x129).width, 40);
  EXPECT_DOUBLE_EQ(read.frames.at(0x129).height, 20);
  EXPECT_EQ(read.rotations, (std::map<uint32_t, double>{{0x129, 90}}));
  const auto placed = place_wordart(read_escher_shapes(escher), page_of_shape);
  ASSERT_EQ(placed.size(), 1u);
  ASSERT_EQ(placed.at(7).size(), 1u);
  EXPECT_EQ(placed.at(7)[0].shape, 0x125u);

  EXPECT_TRUE(place_wordart(read_escher_shapes(escher), {{0x120, 0}}).empty()) << "a WordArt without a page";
}

// ---- Contents --------------------------------------------------------------------------

struct ContentsPage {
  std::vector<uint32_t> shapes;
  bool master = false;
};

// A palette entry: a colour (0x00bbggrr), or nothing for an empty entry.
using PaletteEntry = std::optional<uint32_t>;

// A 2002+ Contents stream: its header, the document chunk, one chunk per page, a palette
// chunk, then the trailer with the directory. Directory ids: 0 the document, then 1, 2, ...
// the pages, then the palette.
Bytes contents(const std::vector<ContentsPage>& pages, const std::vector<uint32_t>& order,
               const std::vector<PaletteEntry>& palette_entries = {}) {
  using testing::block;
  using testing::counted;
  using testing::nested;
  std::vector<Bytes> list;
  for (const uint32_t page : order) list.push_back(block(0, page, 0x68));
  std::vector<testing::ContentsChunk> chunks{{0x44, {nested(0x2, counted(list))}}};
  for (const ContentsPage& page : pages) {
    std::vector<Bytes> shapes;
    for (const uint32_t id : page.shapes) shapes.push_back(block(0, id, 0x70));
    std::vector<Bytes> blocks{nested(0x2, counted(shapes))};
    if (page.master) blocks.push_back(nested(0xe, counted({Bytes{'M', 0}}), 0xc0));
    chunks.push_back({0x43, blocks});
  }
  std::vector<Bytes> entries;
  for (const PaletteEntry& entry : palette_entries) {
    entries.push_back(entry ? nested(0, counted({block(0x1, *entry, 0x20)})) : Bytes{0, 0x78});
  }
  chunks.push_back({0x5c, {nested(0, counted(entries), 0xa0)}});
  return testing::contents_stream_of(chunks, 0x20);
}

TEST(WordArtContents, EachShapeLiesOnItsPageAmongThePagesLibmspubHandsOver) {
  // Page 1 is a master, page 2 holds nothing drawn, pages 3 and 4 hold shapes; the document
  // lists page 4 before page 3, and page 4 twice, which libmspub hands over twice.
  const std::vector<ContentsPage> pages = {{{0x300}, true}, {{0x999}}, {{0x301, 0x302}}, {{0x303}}};
  const std::vector<uint32_t> top_level = {0x300, 0x301, 0x302, 0x303};
  const PagesOfShapes read = pages_of_shapes(contents(pages, {1, 2, 4, 3, 4}), top_level);
  EXPECT_EQ(read.handed_over, (PagesHandedOver{4, 3, 4}));
  EXPECT_EQ(read.page_of_shape, (std::map<uint32_t, uint32_t>{{0x301, 3}, {0x302, 3}, {0x303, 4}}));
}

TEST(WordArtContents, DamagedStreamsPlaceNothing) {
  const std::vector<ContentsPage> pages = {{{0x301}}};
  const Bytes good = contents(pages, {1});
  ASSERT_FALSE(pages_of_shapes(good, {0x301}).page_of_shape.empty());
  struct Case {
    const char* name;
    Bytes stream;
  };
  Bytes trailer_beyond_end = good;
  trailer_beyond_end[0x1d] = 0x7f;
  Bytes lying_directory = good;
  // The directory's length, just after the trailer's own length and the block's id and type.
  const size_t trailer = good[0x1a] | (good[0x1b] << 8);
  lying_directory[trailer + 4 + 2 + 3] = 0x40;
  Bytes lying_chunk = good;
  lying_chunk[0x20 + 3] = 0x40;  // the document chunk's length
  Bytes page_beyond_end = good;
  // The page chunk's offset, the last field of the directory's second entry; the palette's
  // entry (18 bytes) follows it.
  page_beyond_end[good.size() - 18 - 1] = 0x7f;
  Bytes version_2000 = good;
  version_2000[2] = 0x22;
  const Case cases[] = {
      {"a trailer beyond the end", trailer_beyond_end},
      {"a directory longer than the stream", lying_directory},
      {"a document chunk longer than the stream", lying_chunk},
      {"a page chunk beyond the end", page_beyond_end},
      {"cut inside the directory", Bytes(good.begin(), good.end() - 7)},
      {"Publisher 2000's Contents", version_2000},
      {"a header cut short", Bytes(good.begin(), good.begin() + 0x1c)},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    const PagesOfShapes read = pages_of_shapes(c.stream, {0x301});
    EXPECT_TRUE(read.handed_over.empty()) << c.name;
    EXPECT_TRUE(read.page_of_shape.empty()) << c.name;
  }
}

TEST(WordArtContents, EveryCutAndEveryFlippedByteIsReadSafely) {
  const Bytes good = contents({{{0x300}, true}, {{0x301}}}, {1, 2}, {0x0000ff, std::nullopt});
  ASSERT_EQ(pages_of_shapes(good, {0x300, 0x301}).page_of_shape.size(), 1u);
  for (size_t length = 0; length < good.size(); ++length) {
    const Bytes cut(good.begin(), good.begin() + static_cast<long>(length));
    EXPECT_LE(pages_of_shapes(cut, {0x300, 0x301}).page_of_shape.size(), 1u) << "cut to " << length;
    EXPECT_LE(palette(cut).size(), 8u) << "cut to " << length;
  }
  for (size_t at = 0; at < good.size(); ++at) {
    Bytes flipped = good;
    flipped[at] ^= 0xff;
    EXPECT_LE(pages_of_shapes(flipped, {0x300, 0x301}).page_of_shape.size(), 2u) << "byte " << at;
    EXPECT_LE(palette(flipped).size(), 8u) << "byte " << at;
  }
}

TEST(WordArtContents, PaletteColoursAreNumberedAsLibmspubNumbersThem) {
  constexpr uint32_t red = 0x0000ff, blue = 0xff0000;
  const Bytes stream = contents({{{0x301}}}, {1}, {red, std::nullopt, blue});
  // Fewer than eight entries: black comes first, and an empty entry keeps its place.
  const std::vector<Rgb> colours = palette(stream);
  EXPECT_EQ(colours, (std::vector<Rgb>{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}}));

  struct Case {
    uint32_t fill;
    Rgb expected;
  };
  const Case cases[] = {
      {0x08000001, {1, 0, 0}},  {0x08000003, {0, 0, 1}}, {0x08000009, {0, 0, 0}},
      {0x0000ff00, {0, 1, 0}},  {0x10ff0101, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<Option> list = liberty_options();
    list[4].value = c.fill;
    const EscherShapes read = read_escher_shapes(drawing({shape(136, 0xa00, 0x125, options(list))}), colours);
    ASSERT_EQ(read.wordart.size(), 1u) << std::hex << c.fill;
    EXPECT_EQ(read.wordart[0].fill, c.expected) << std::hex << c.fill;
  }
  EXPECT_EQ(palette({}), std::vector<Rgb>{Rgb{}});
}

// Which shapes are filled white because they name no fill colour, a fill libmspub leaves
// out: only a shape that says it is filled, solidly, with no colour and no picture, and never
// a line, a picture frame, a text box or WordArt.
TEST(EscherShapesFill, ShapesThatSayTheyAreFilledAndNameNoColourAreWhite) {
  constexpr uint32_t filled = 0x00100010;      // filled, and the bit that says so
  constexpr uint32_t not_filled = 0x00100000;  // said unfilled
  struct Case {
    const char* name;
    uint16_t type;
    std::vector<Option> options;
    bool white;
  };
  const Case cases[] = {
      {"an oval, filled, no colour", 3, {{0x01bf, filled, {}}}, true},
      {"a circle (flowchart connector), filled, no colour", 120, {{0x01bf, filled, {}}}, true},
      {"solid said outright", 1, {{0x0180, 0, {}}, {0x01bf, filled, {}}}, true},
      {"a colour of its own", 3, {{0x0181, 0x000000ff, {}}, {0x01bf, filled, {}}}, false},
      {"said unfilled", 3, {{0x01bf, not_filled, {}}}, false},
      {"the flag left unset", 3, {{0x01bf, 0x0000000c, {}}}, false},
      {"no fill options at all", 3, {{0x0004, 0, {}}}, false},
      {"a gradient", 3, {{0x0180, 4, {}}, {0x01bf, filled, {}}}, false},
      {"a picture fill", 3, {{0x0186, 1, {}}, {0x01bf, filled, {}}}, false},
      {"a line", 20, {{0x01bf, filled, {}}}, false},
      {"a picture frame", 75, {{0x01bf, filled, {}}}, false},
      {"a text box", 202, {{0x01bf, filled, {}}}, false},
  };
  for (const Case& c : cases) {
    const EscherShapes read = read_escher_shapes(drawing({shape(c.type, 0xa00, 7, options(c.options))}));
    ASSERT_EQ(read.top_level, (std::vector<uint32_t>{7})) << c.name;
    EXPECT_EQ(read.filled_white_by_default.count(7) > 0, c.white) << c.name;
  }
}

// A line that is on and names no colour is black, as Publisher draws it, as wide as it says or
// three quarters of a point; libmspub draws a line only in a colour the file names.
TEST(EscherShapesLine, ALineThatIsOnAndNamesNoColourIsBlack) {
  constexpr uint32_t line_on = 0x000f000e;    // Ankara's photos: the line on, and the bit that says so
  constexpr uint32_t line_off = 0x000f0006;   // said off
  constexpr uint32_t unsaid = 0x0000000e;     // the bit that says so left unset
  constexpr uint32_t no_line_geometry = 0x00080000;  // the geometry allows no line
  struct Case {
    const char* name;
    uint16_t type;
    std::vector<Option> options;
    std::optional<double> black_width;
  };
  const Case cases[] = {
      {"on, no colour, 3 points", 1, {{0x01cb, 38100, {}}, {0x01ff, line_on, {}}}, 3.0},
      {"on, no colour, no width", 75, {{0x01ff, line_on, {}}}, 0.75},
      {"on, in a colour of its own", 1, {{0x01c0, 0x000000ff, {}}, {0x01ff, line_on, {}}}, std::nullopt},
      {"said off", 1, {{0x01ff, line_off, {}}}, std::nullopt},
      {"not said", 1, {{0x01ff, unsaid, {}}}, std::nullopt},
      {"no line options at all", 1, {{0x0004, 0, {}}}, std::nullopt},
      {"a geometry without a line", 1, {{0x017f, no_line_geometry, {}}, {0x01ff, line_on, {}}}, std::nullopt},
      {"WordArt, whose letters' outline is read with it", 136, {{0x01ff, line_on, {}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const EscherShapes read = read_escher_shapes(drawing({shape(c.type, 0xa00, 7, options(c.options))}));
    ASSERT_EQ(read.top_level, (std::vector<uint32_t>{7})) << c.name;
    const auto found = read.black_line_by_default.find(7);
    ASSERT_EQ(found != read.black_line_by_default.end(), c.black_width.has_value()) << c.name;
    if (c.black_width) {
      EXPECT_NEAR(found->second, *c.black_width, 0.005) << c.name;
    }
  }
}

// A texture's tiles are scaled across and down by the second options table, in 16.16 fixed
// point; a scale left unset is 1, and an absurd one is no scale.
TEST(EscherShapesTexture, TilesAreScaledAsTheSecondOptionsTableSays) {
  constexpr uint32_t half = 0x8000;
  constexpr uint32_t twice = 0x20000;
  struct Case {
    const char* name;
    std::vector<Option> tertiary;
    std::optional<TileScale> expected;
  };
  const Case cases[] = {
      {"GrafDaniel's page texture: half across and down", {{0x08c4, half, {}}, {0x08c5, half, {}}}, TileScale{0.5, 0.5}},
      {"across only", {{0x08c4, twice, {}}}, TileScale{2, 1}},
      {"down only", {{0x08c5, half, {}}}, TileScale{1, 0.5}},
      {"both 1", {{0x08c4, 0x10000, {}}, {0x08c5, 0x10000, {}}}, std::nullopt},
      {"none said", {{0x0004, 0, {}}}, std::nullopt},
      {"a speck and a negative scale", {{0x08c4, 1, {}}, {0x08c5, 0xffff8000, {}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    Bytes both = options({{0x0180, 2, {}}});
    const Bytes tertiary = options(c.tertiary, 0xf122);
    both.insert(both.end(), tertiary.begin(), tertiary.end());
    const EscherShapes read = read_escher_shapes(drawing({shape(1, 0xa00, 7, both)}));
    ASSERT_EQ(read.top_level, (std::vector<uint32_t>{7})) << c.name;
    const auto found = read.texture_scales.find(7);
    ASSERT_EQ(found != read.texture_scales.end(), c.expected.has_value()) << c.name;
    if (c.expected) {
      EXPECT_EQ(found->second, *c.expected) << c.name;
    }
  }
}

// A picture's transparent colour, which libmspub does not read: a colour or an entry of the
// palette, and nothing for the other ways a colour is named.
TEST(EscherShapesPicture, TheTransparentColourIsReadAsTheFileNamesIt) {
  struct Case {
    const char* name;
    std::vector<Option> options;
    std::optional<uint32_t> expected;
  };
  const Case cases[] = {
      {"white, robertsatya's crest", {{0x0107, 0x00ffffff, {}}}, 0x00ffffff},
      {"an entry of the palette", {{0x0107, 0x08000002, {}}}, 0x08000002},
      {"a colour of the system's", {{0x0107, 0x10000004, {}}}, std::nullopt},
      {"none", {{0x0004, 0, {}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const EscherShapes read = read_escher_shapes(drawing({shape(75, 0xa00, 7, options(c.options))}));
    const auto found = read.transparent_colours.find(7);
    ASSERT_EQ(found != read.transparent_colours.end(), c.expected.has_value()) << c.name;
    if (c.expected) {
      EXPECT_EQ(found->second, *c.expected) << c.name;
    }
  }
}

// A shape shaded along a line keeps its fill options and its list of shades as the file holds
// them (shaded_fill.h reads them); other options, and shapes filled otherwise, are left out.
TEST(EscherShapesFill, ShapesShadedAlongALineKeepTheirFillOptions) {
  const Bytes shades = {1, 0, 4, 0, 8, 0, 0xdb, 0xf5, 0xf9, 0, 0, 0x80, 0, 0};
  const Bytes shaded = options({{0x0004, 0, {}},
                                {0x0180, 4, {}},
                                {0x0181, 0x08000002, {}},
                                {0x018b, 0x1e0000, {}},
                                {0x0197, 0, shades},
                                {0x01bf, 0x1f001c, {}},
                                {0x01c0, 0xff, {}}});
  const Bytes solid = options({{0x0180, 0, {}}, {0x0181, 0xff, {}}});
  const Bytes centre = options({{0x0180, 5, {}}, {0x0181, 0xff, {}}});
  const EscherShapes read =
      read_escher_shapes(drawing({shape(1, 0xa00, 7, shaded), shape(1, 0xa00, 8, solid), shape(1, 0xa00, 9, centre)}));
  ASSERT_EQ(read.shaded_fills.size(), 1u);
  const ShadedFillOptions& fill = read.shaded_fills.at(7);
  const std::map<uint16_t, uint32_t> values = {{0x0180, 4}, {0x0181, 0x08000002}, {0x018b, 0x1e0000}, {0x01bf, 0x1f001c}};
  EXPECT_EQ(fill.values, values);
  EXPECT_EQ(fill.shades, shades);
}

// A line's arrowheads, which libmspub reads and hands none of over: the kind at its start
// and at its end, each with its width and length (medium unless said).
TEST(EscherShapesLine, ArrowheadsAreReadAtEachEndWithTheirSizes) {
  using Kind = Arrowhead::Kind;
  struct Case {
    const char* name;
    std::vector<Option> options;
    std::optional<std::pair<Arrowhead, Arrowhead>> expected;
  };
  const Case cases[] = {
      {"a triangle at the start, long (REG-TST2's)", {{0x01d0, 1, {}}, {0x01d3, 2, {}}},
       std::pair{Arrowhead{Kind::triangle, 1, 2}, Arrowhead{}}},
      {"an open one at the end, narrow and short", {{0x01d1, 5, {}}, {0x01d4, 0, {}}, {0x01d5, 0, {}}},
       std::pair{Arrowhead{}, Arrowhead{Kind::open, 0, 0}}},
      {"stealth and oval", {{0x01d0, 2, {}}, {0x01d1, 4, {}}, {0x01d2, 2, {}}},
       std::pair{Arrowhead{Kind::stealth, 2, 1}, Arrowhead{Kind::oval, 1, 1}}},
      {"a size Publisher does not number is medium", {{0x01d0, 3, {}}, {0x01d2, 9, {}}},
       std::pair{Arrowhead{Kind::diamond, 1, 1}, Arrowhead{}}},
      {"a kind Publisher does not number is none", {{0x01d0, 6, {}}}, std::nullopt},
      {"none said", {{0x01c0, 0, {}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const EscherShapes read = read_escher_shapes(drawing({shape(20, 0xa00, 7, options(c.options))}));
    const auto found = read.arrowheads.find(7);
    ASSERT_EQ(found != read.arrowheads.end(), c.expected.has_value()) << c.name;
    if (c.expected) {
      EXPECT_EQ(found->second.first, c.expected->first) << c.name;
      EXPECT_EQ(found->second.second, c.expected->second) << c.name;
    }
  }
}

// A picture's opacity, which libmspub does not read: a fraction of 65536 in the second
// options table, none where the picture is whole.
TEST(EscherShapesPicture, APicturesOpacityIsReadFromTheSecondOptionsTable) {
  struct Case {
    const char* name;
    std::vector<Option> tertiary;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"Ankara's rocket", {{0x0120, 25559, {}}}, 0.39},
      {"wholly transparent", {{0x0120, 0, {}}}, 0.0},
      {"whole", {{0x0120, 65536, {}}}, std::nullopt},
      {"more than whole", {{0x0120, 70000, {}}}, std::nullopt},
      {"not said", {{0x08c4, 0x8000, {}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    Bytes both = options({{0x0104, 1, {}}});
    const Bytes tertiary = options(c.tertiary, 0xf122);
    both.insert(both.end(), tertiary.begin(), tertiary.end());
    const EscherShapes read = read_escher_shapes(drawing({shape(75, 0xa00, 7, both)}));
    const auto found = read.picture_opacities.find(7);
    ASSERT_EQ(found != read.picture_opacities.end(), c.expected.has_value()) << c.name;
    if (c.expected) {
      EXPECT_NEAR(found->second, *c.expected, 0.005) << c.name;
    }
  }
}

// A picture's crop: a fraction of each side in 16.16 fixed point, negative for a margin; a
// crop that would leave nothing of the picture, or shrink it to a speck, is no crop.
TEST(EscherShapesCrop, EachSideIsAFractionOfThePictureAndAbsurdCropsAreNone) {
  constexpr uint32_t half = 0x8000;
  constexpr uint32_t tenth = 0x199a;
  const uint32_t minus_half = static_cast<uint32_t>(-0x8000);
  struct Case {
    const char* name;
    std::vector<Option> options;
    std::optional<PictureCrop> crop;
  };
  const Case cases[] = {
      {"none said", {{0x0004, 0, {}}}, std::nullopt},
      {"all four zero", {{0x0100, 0, {}}, {0x0101, 0, {}}, {0x0102, 0, {}}, {0x0103, 0, {}}}, std::nullopt},
      {"left and right", {{0x0102, tenth, {}}, {0x0103, half, {}}}, PictureCrop{0.1, 0, 0.5, 0}},
      {"top and bottom", {{0x0100, half, {}}, {0x0101, tenth, {}}}, PictureCrop{0, 0.5, 0, 0.1}},
      {"a margin", {{0x0100, minus_half, {}}}, PictureCrop{0, -0.5, 0, 0}},
      {"nothing left", {{0x0102, half, {}}, {0x0103, half, {}}}, std::nullopt},
      {"more than nothing", {{0x0100, 0x10000, {}}, {0x0101, half, {}}}, std::nullopt},
      {"a speck in a vast margin", {{0x0102, static_cast<uint32_t>(-0x200000), {}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const EscherShapes read = read_escher_shapes(drawing({shape(75, 0xa00, 7, options(c.options))}));
    ASSERT_EQ(read.top_level, (std::vector<uint32_t>{7})) << c.name;
    const auto found = read.crops.find(7);
    ASSERT_EQ(found != read.crops.end(), c.crop.has_value()) << c.name;
    if (!c.crop) continue;
    EXPECT_NEAR(found->second.left, c.crop->left, 1e-4) << c.name;
    EXPECT_NEAR(found->second.top, c.crop->top, 1e-4) << c.name;
    EXPECT_NEAR(found->second.right, c.crop->right, 1e-4) << c.name;
    EXPECT_NEAR(found->second.bottom, c.crop->bottom, 1e-4) << c.name;
  }
}

TEST(EscherShapesWrap, TheDistancesWrappingTextKeepAreReadWhereTheShapeSaysThem) {
  constexpr uint32_t publishers = 0x8ee0;  // 0.04 inch, what Publisher writes
  struct Case {
    const char* name;
    std::vector<Option> options;
    std::optional<WrapDistances> distances;
  };
  const Case cases[] = {
      {"none said", {{0x0004, 0, {}}}, std::nullopt},
      {"all four", {{0x0384, publishers, {}}, {0x0385, publishers, {}}, {0x0386, publishers, {}}, {0x0387, publishers, {}}},
       WrapDistances{2.88, 2.88, 2.88, 2.88}},
      {"the others take Office's defaults", {{0x0385, 12700, {}}}, WrapDistances{9, 1, 9, 0}},
      {"a negative distance is none", {{0x0384, static_cast<uint32_t>(-12700), {}}}, WrapDistances{0, 0, 9, 0}},
      {"a damaged one is a page's at most", {{0x0387, 0x7fffffff, {}}}, WrapDistances{9, 0, 9, 1728}},
  };
  for (const Case& c : cases) {
    const EscherShapes read = read_escher_shapes(drawing({shape(202, 0xa00, 7, options(c.options))}));
    const auto found = read.wrap_distances.find(7);
    ASSERT_EQ(found != read.wrap_distances.end(), c.distances.has_value()) << c.name;
    if (!c.distances) continue;
    EXPECT_NEAR(found->second.left, c.distances->left, 1e-3) << c.name;
    EXPECT_NEAR(found->second.top, c.distances->top, 1e-3) << c.name;
    EXPECT_NEAR(found->second.right, c.distances->right, 1e-3) << c.name;
    EXPECT_NEAR(found->second.bottom, c.distances->bottom, 1e-3) << c.name;
  }
}

// ---- Links and alternative text ---------------------------------------------------------

// A hyperlink object as Office stores it: the standard hyperlink's class id, its version,
// flags, then a URL moniker with its URL (NUL included) and the serial GUID after it.
Bytes url_hyperlink(const std::u16string& url) {
  Bytes out = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
  put32(out, 2);
  put32(out, 3);
  const Bytes moniker = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
  out.insert(out.end(), moniker.begin(), moniker.end());
  const Bytes text = utf16(url);
  put32(out, static_cast<uint32_t>(text.size() + 24));
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), 24, 0x5a);
  return out;
}

TEST(EscherShapesLinks, ATopLevelShapeAndAGroupedPictureKeepTheirLinksAndFrames) {
  // A group whose own rectangle is 0..1000 x 0..1000 in its members' units, on a frame of
  // 100 x 200 points from (50, -100): its member on the right half lies from (100, -100).
  Bytes leader_fsp;
  put32(leader_fsp, 2000);
  put32(leader_fsp, 0x201);
  Bytes inner;
  for (const int32_t value : {0, 0, 1000, 1000}) put32(inner, static_cast<uint32_t>(value));
  const Bytes leader = container(
      0xf004, {record(0xf009, 0, inner, 1), record(0xf00a, 0, leader_fsp, 2),
               record(0xf010, 0, fields({{0x2001, 12700 * 50}, {0x2002, static_cast<uint32_t>(-12700 * 100)},
                                         {0x2003, 12700 * 150}, {0x2004, 12700 * 100}})),
               record(0xf011, 0, fields({{0x6801, 0x130}}))});
  Bytes member_fsp;
  put32(member_fsp, 2001);
  put32(member_fsp, 0x202);
  Bytes half;
  for (const int32_t value : {500, 0, 1000, 1000}) put32(half, static_cast<uint32_t>(value));
  const Bytes member =
      container(0xf004, {record(0xf00a, 75, member_fsp, 2),
                         options({{0x0382, 0, url_hyperlink(u"https://example.org/a?b=c&d=e")}}),
                         record(0xf00f, 0, half), record(0xf011, 0, fields({{0x6801, 0x131}}))});
  const Bytes group = container(0xf003, {leader, member});
  const Bytes linked = shape(75, 0xa00, 0x140,
                             options({{0x0381, 0, utf16(u"Logo de la Universidad")},
                                      {0x0382, 0, url_hyperlink(u"mailto:someone@example.org")}}));
  const EscherShapes read = read_escher_shapes(drawing({group, linked, shape(1, 0xa00, 0x141, options({}))}));
  ASSERT_EQ(read.links.size(), 2u);
  EXPECT_EQ(read.links[0].shape, 0x131u);
  EXPECT_EQ(read.links[0].top_level, 0x130u);
  EXPECT_EQ(read.links[0].uri, "https://example.org/a?b=c&d=e");
  EXPECT_DOUBLE_EQ(read.links[0].frame.x, 100);
  EXPECT_DOUBLE_EQ(read.links[0].frame.y, -100);
  EXPECT_DOUBLE_EQ(read.links[0].frame.width, 50);
  EXPECT_DOUBLE_EQ(read.links[0].frame.height, 200);
  EXPECT_EQ(read.links[1].shape, 0x140u);
  EXPECT_EQ(read.links[1].uri, "mailto:someone@example.org");
  EXPECT_DOUBLE_EQ(read.links[1].frame.x, 10);
  EXPECT_EQ(read.descriptions, (std::map<uint32_t, std::string>{{0x140, "Logo de la Universidad"}}));
}

TEST(EscherShapesLinks, EveryCutOfALinkedShapeIsReadSafely) {
  const Bytes stream = drawing({shape(75, 0xa00, 7, options({{0x0382, 0, url_hyperlink(u"https://example.org/")}}))});
  ASSERT_EQ(read_escher_shapes(stream).links.size(), 1u);
  for (std::size_t size = 0; size < stream.size(); ++size) {
    const EscherShapes read = read_escher_shapes(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(size)));
    for (const ShapeLink& link : read.links) EXPECT_EQ(link.uri, "https://example.org/");
  }
}

TEST(WordArtEscher, WordArtThatIsNotDrawnIsCounted) {
  // Plain WordArt is drawn; an arch (type 144) is not, nor WordArt inside a group.
  Bytes leader_fsp;
  put32(leader_fsp, 2000);
  put32(leader_fsp, 0x201);
  const Bytes leader =
      container(0xf004, {record(0xf00a, 0, leader_fsp, 2), record(0xf011, 0, fields({{0x6801, 0x130}}))});
  const Bytes group = container(0xf003, {leader, shape(136, 0xa00, 0x131, options(liberty_options()))});
  const EscherShapes read = read_escher_shapes(drawing({shape(136, 0xa00, 0x140, options(liberty_options())),
                                                        shape(144, 0xa00, 0x141, options(liberty_options())), group,
                                                        shape(1, 0xa00, 0x142, options({}))}));
  EXPECT_EQ(read.wordart.size(), 1u);
  EXPECT_EQ(read.wordart_not_drawn, 2u);
}

}  // namespace
}  // namespace pubserver
