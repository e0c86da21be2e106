// Shaded fills read from a shape's fill options, against the shadings Publisher's own PDFs draw
// for the same options (dbo1001's page and header band, robertsatya's header band), and a
// damaged list of shades read without reading past its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/read/escher_2002/shaded_fill.h"
#include "stream_builder_2002.h"

namespace pubserver {
namespace {

using testing::Bytes;

struct Stop {
  double offset;
  const char* colour;  // #rrggbb
  double opacity = 1;
};

std::string hex(const Rgb& rgb) {
  const auto channel = [](double v) { return static_cast<int>(v * 255 + 0.5); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(rgb.red), channel(rgb.green), channel(rgb.blue));
  return text;
}

// A list of shades: its count, room for four, entries of 8 bytes: colour, place (16.16).
Bytes shade_list(const std::vector<std::pair<uint32_t, uint32_t>>& shades, uint32_t entry_size = 8) {
  Bytes out;
  testing::put16(out, 0, static_cast<uint32_t>(shades.size()));
  testing::put16(out, 2, 4);
  testing::put16(out, 4, entry_size);
  for (const auto& [colour, place] : shades) {
    testing::append32(out, colour);
    testing::append32(out, place);
  }
  return out;
}

constexpr uint32_t degrees(int d) { return static_cast<uint32_t>(d * 65536); }

TEST(ShadedFill, ReadsAsPublishersPdfsDrawTheSameOptions) {
  const std::vector<Rgb> palette = {{0, 0, 0}, {1, 1, 1}, {0, 157 / 255.0, 217 / 255.0}};
  struct Case {
    const char* name;
    ShadedFillOptions options;
    double angle;
    bool in_square;
    std::vector<Stop> stops;
  };
  const Case cases[] = {
      // Dark at the top, lighter at the bottom, in Publisher's PDF.
      {"robertsatya's header band: scaled, focus 100, no angle",
       {{{0x0180, 7}, {0x0181, 0x663300}, {0x0183, 0x844200}, {0x018c, 100}}, {}},
       0,
       true,
       {{0, "#003366"}, {1, "#004284"}}},
      // From the fill colour at the bottom left corner to the back colour at the top right,
      // less opaque there.
      {"dbo1001's header band: scaled, -45 degrees",
       {{{0x0180, 7}, {0x0181, 0xf2eac0}, {0x0183, 0xf7ebdf}, {0x0184, 0xeaeb}, {0x018b, degrees(-45)}, {0x018c, 100}},
        {}},
       135,
       true,
       {{0, "#c0eaf2"}, {1, "#dfebf7", 0.917}}},
      // Blue (a palette entry) at two corners, the one listed shade pale in the middle, where
      // libmspub keeps the pale one alone.
      {"dbo1001's page: one listed shade between the palette's blue",
       {{{0x0180, 4}, {0x0181, 0x8000002}, {0x0183, 0x8000002}, {0x018b, degrees(30)}, {0x018c, 100}},
        shade_list({{0xf9f5db, 0x8000}})},
       30,
       false,
       {{0, "#009dd9"}, {0.5, "#dbf5f9"}, {1, "#009dd9"}}},
      {"focus 0: the fill colour at the end",
       {{{0x0180, 4}, {0x0181, 0x0000ff}, {0x0183, 0xff0000}}, {}},
       0,
       false,
       {{0, "#0000ff"}, {1, "#ff0000"}}},
      {"focus 50: the back colour at both ends",
       {{{0x0180, 4}, {0x0181, 0x0000ff}, {0x0183, 0xff0000}, {0x018c, 50}}, {}},
       0,
       false,
       {{0, "#0000ff"}, {0.5, "#ff0000"}, {0.5, "#ff0000"}, {1, "#0000ff"}}},
      {"focus -50: the colours swapped",
       {{{0x0180, 4}, {0x0181, 0x0000ff}, {0x0183, 0xff0000}, {0x018c, static_cast<uint32_t>(-50)}}, {}},
       0,
       false,
       {{0, "#ff0000"}, {0.5, "#0000ff"}, {0.5, "#0000ff"}, {1, "#ff0000"}}},
      {"focus -100 is focus 0",
       {{{0x0180, 4}, {0x0181, 0x0000ff}, {0x0183, 0xff0000}, {0x018c, static_cast<uint32_t>(-100)}}, {}},
       0,
       false,
       {{0, "#0000ff"}, {1, "#ff0000"}}},
      {"a listed shade at an end takes the end's colour",
       {{{0x0180, 4}, {0x0181, 0x0000ff}, {0x0183, 0xff0000}, {0x018c, 100}},
        shade_list({{0x00ff00, 0x10000}, {0xffffff, 0x4000}})},
       0,
       false,
       {{0, "#ff0000"}, {0.25, "#ffffff"}, {1, "#00ff00"}}},
      // The back colour as the fill colour lightened: kept by 0x80 of 0xff towards white.
      {"a back colour made from the fill colour",
       {{{0x0180, 4}, {0x0181, 0x000080}, {0x0183, 0x10800200}, {0x018c, 100}}, {}},
       0,
       false,
       {{0, "#800000"}, {1, "#bf7f7f"}}},
      {"unset colours are white, an angle past a half turn turns on",
       {{{0x0180, 4}, {0x018b, degrees(200)}, {0x018c, 100}}, {}},
       20,
       false,
       {{0, "#ffffff"}, {1, "#ffffff"}}},
  };
  for (const Case& c : cases) {
    const std::optional<Gradient> read = shaded_fill(c.options, palette);
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(read->kind, Gradient::Kind::linear) << c.name;
    EXPECT_NEAR(read->angle_degrees, c.angle, 1e-6) << c.name;
    EXPECT_EQ(read->angle_in_square, c.in_square) << c.name;
    ASSERT_EQ(read->stops.size(), c.stops.size()) << c.name;
    for (std::size_t i = 0; i < c.stops.size(); ++i) {
      EXPECT_NEAR(read->stops[i].offset, c.stops[i].offset, 1e-6) << c.name << " stop " << i;
      EXPECT_EQ(hex(read->stops[i].colour), c.stops[i].colour) << c.name << " stop " << i;
      EXPECT_NEAR(read->stops[i].opacity, c.stops[i].opacity, 0.001) << c.name << " stop " << i;
    }
  }
}

TEST(ShadedFill, OnlyLinearShadingsAreRead) {
  for (const uint32_t type : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 0xffffffffu}) {
    EXPECT_FALSE(shaded_fill({{{0x0180, type}, {0x0181, 0xff}}, {}}, {})) << type;
  }
  EXPECT_FALSE(shaded_fill({}, {})) << "a solid fill, unsaid";
}

// A list cut short, of entries of another size, or claiming more than it holds gives the
// entries it holds whole; a palette entry the palette lacks is black.
TEST(ShadedFill, DamagedListsGiveWhatTheyHoldWhole) {
  const ShadedFillOptions base{{{0x0180, 4}, {0x0181, 0x0000ff}, {0x0183, 0xff0000}, {0x018c, 100}}, {}};
  struct Case {
    const char* name;
    Bytes list;
    std::vector<const char*> colours;
  };
  Bytes claims_more = shade_list({{0x00ff00, 0x8000}});
  testing::put16(claims_more, 0, 0xffff);
  Bytes cut = shade_list({{0x00ff00, 0x4000}, {0x00ffff, 0x8000}});
  cut.resize(cut.size() - 1);
  const Case cases[] = {
      {"empty", {}, {"#ff0000", "#0000ff"}},
      {"header only, cut", {1, 0, 4}, {"#ff0000", "#0000ff"}},
      {"entries of 12 bytes", shade_list({{0x00ff00, 0x8000}}, 12), {"#ff0000", "#0000ff"}},
      {"claims 65535 entries", claims_more, {"#ff0000", "#00ff00", "#0000ff"}},
      {"second entry cut", cut, {"#ff0000", "#00ff00", "#0000ff"}},
      {"a missing palette entry, a place past the end",
       shade_list({{0x08000009, 0x8000}, {0x00ff00, 0x7fffffff}}),
       {"#ff0000", "#000000", "#00ff00"}},
  };
  for (const Case& c : cases) {
    ShadedFillOptions options = base;
    options.shades = c.list;
    const std::optional<Gradient> read = shaded_fill(options, {});
    ASSERT_TRUE(read) << c.name;
    ASSERT_EQ(read->stops.size(), c.colours.size()) << c.name;
    for (std::size_t i = 0; i < c.colours.size(); ++i) EXPECT_EQ(hex(read->stops[i].colour), c.colours[i]) << c.name;
  }
}

}  // namespace
}  // namespace pubserver
