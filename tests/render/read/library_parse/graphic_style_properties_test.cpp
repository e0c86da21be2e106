#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "render/read/library_parse/graphic_style_properties.h"
#include "render/read/library_parse/properties.h"

namespace pubserver {
namespace {

librevenge::RVNGPropertyList stop(const char* offset, const char* colour, const char* opacity) {
  librevenge::RVNGPropertyList entry;
  entry.insert("svg:offset", offset);
  entry.insert("svg:stop-color", colour);
  entry.insert("svg:stop-opacity", opacity);
  return entry;
}

// The gradients as libmspub hands them over: its stops, in the file's order, under
// svg:linearGradient; or none, as a generic librevenge producer gives start and end colours.
TEST(GraphicStyleReading, GradientStopsAreReadInOrderAndOneStopFillsTheShape) {
  struct Stop {
    double offset;
    std::string colour;  // as #rrggbb, rounded
    double opacity;
  };
  struct Case {
    const char* name;
    std::vector<librevenge::RVNGPropertyList> stops;
    std::vector<Stop> expected;
  };
  const Case cases[] = {
      {"two stops, given last first, come in offset order",
       {stop("100%", "#c0eaf2", "100%"), stop("0%", "#dfebf7", "91%")},
       {{0, "#dfebf7", 0.91}, {1, "#c0eaf2", 1}}},
      // dbo1001's page background: the file's list of shades holds one colour.
      {"one stop fills the whole shape with its colour",
       {stop("50%", "#dbf5f9", "100%")},
       {{0, "#dbf5f9", 1}, {1, "#dbf5f9", 1}}},
      {"no stops: white to black", {}, {{0, "#ffffff", 1}, {1, "#000000", 1}}},
  };
  const auto hex = [](const Rgb& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(c.red * 255 + 0.5),
                  static_cast<int>(c.green * 255 + 0.5), static_cast<int>(c.blue * 255 + 0.5));
    return std::string(text);
  };
  for (const Case& c : cases) {
    librevenge::RVNGPropertyList list;
    list.insert("draw:fill", "gradient");
    if (!c.stops.empty()) {
      librevenge::RVNGPropertyListVector stops;
      for (const auto& entry : c.stops) stops.append(entry);
      list.insert("svg:linearGradient", stops);
    }
    const GraphicStyle style = read_graphic_style(list);
    ASSERT_EQ(style.fill, GraphicStyle::Fill::gradient) << c.name;
    ASSERT_EQ(style.gradient.stops.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_DOUBLE_EQ(style.gradient.stops[i].offset, c.expected[i].offset) << c.name << " stop " << i;
      EXPECT_EQ(hex(style.gradient.stops[i].colour), c.expected[i].colour) << c.name << " stop " << i;
      EXPECT_NEAR(style.gradient.stops[i].opacity, c.expected[i].opacity, 1e-9) << c.name << " stop " << i;
    }
  }
}

// Publisher's shadings from the centre and along a shape's outline, as libmspub names them,
// with the corner they start from when the file puts their focus in one.
TEST(GraphicStyleReading, ShadingsFromTheCentreAreRectangularFromTheirFocus) {
  struct Case {
    const char* shade;
    const char* corner;  // nullptr: none given
    Gradient::Kind kind;
    double centre_x, centre_y;
  };
  const Case cases[] = {
      {"normal", nullptr, Gradient::Kind::linear, 0.5, 0.5},
      {"center", nullptr, Gradient::Kind::rectangular, 0.5, 0.5},
      {"center", "top-left", Gradient::Kind::rectangular, 0, 0},
      {"center", "top-right", Gradient::Kind::rectangular, 1, 0},
      {"center", "bottom-left", Gradient::Kind::rectangular, 0, 1},
      {"center", "bottom-right", Gradient::Kind::rectangular, 1, 1},
      {"shape", nullptr, Gradient::Kind::rectangular, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    librevenge::RVNGPropertyList list;
    list.insert("draw:fill", "gradient");
    list.insert("libmspub:shade", c.shade);
    if (c.corner != nullptr) list.insert("libmspub:shade-ref-point", c.corner);
    const Gradient gradient = read_graphic_style(list).gradient;
    const std::string name = std::string(c.shade) + " " + (c.corner ? c.corner : "");
    EXPECT_EQ(gradient.kind, c.kind) << name;
    EXPECT_DOUBLE_EQ(gradient.centre_x, c.centre_x) << name;
    EXPECT_DOUBLE_EQ(gradient.centre_y, c.centre_y) << name;
  }
}

// libmspub says a picture is stretched over its shape, and says nothing of the way a texture
// or a pattern fills its shape: those Publisher tiles.
TEST(GraphicStyleReading, PictureFillsAreStretchedOnlyWhereLibmspubSaysSo) {
  struct Case {
    const char* repeat;  // nullptr: not given
    bool tiled;
  };
  const Case cases[] = {{"stretch", false}, {nullptr, true}, {"repeat", true}};
  for (const Case& c : cases) {
    librevenge::RVNGPropertyList list;
    list.insert("draw:fill", "bitmap");
    list.insert("draw:fill-image", librevenge::RVNGBinaryData(reinterpret_cast<const unsigned char*>("x"), 1));
    if (c.repeat != nullptr) list.insert("style:repeat", c.repeat);
    const GraphicStyle style = read_graphic_style(list);
    ASSERT_EQ(style.fill, GraphicStyle::Fill::bitmap) << (c.repeat ? c.repeat : "none");
    EXPECT_EQ(style.picture.tiled, c.tiled) << (c.repeat ? c.repeat : "none");
  }
}

// A shadow as libmspub hands it over: its offset in inches, its colour and its opacity; one
// that lies under its shape or cannot be seen is none.
TEST(GraphicStyleReading, ShadowsAreReadWhereTheyShow) {
  struct Case {
    const char* name;
    const char* visible;
    double x_inches, y_inches;
    const char* opacity;
    std::optional<Shadow> expected;
  };
  const Case cases[] = {
      // Ankara's photos: 35921 EMU right and down, black at 40%.
      {"offset", "visible", 35921 / 914400.0, 35921 / 914400.0, "40%", Shadow{2.83, 2.83, {0, 0, 0}, 0.4}},
      {"up and left", "visible", -0.5, -0.25, "100%", Shadow{-36, -18, {0, 0, 0}, 1}},
      {"hidden", "hidden", 0.5, 0.5, "40%", std::nullopt},
      {"under its shape", "visible", 0, 0, "40%", std::nullopt},
      {"transparent", "visible", 0.5, 0.5, "0%", std::nullopt},
  };
  for (const Case& c : cases) {
    librevenge::RVNGPropertyList list;
    list.insert("draw:fill", "solid");
    list.insert("draw:shadow", c.visible);
    list.insert("draw:shadow-offset-x", c.x_inches);
    list.insert("draw:shadow-offset-y", c.y_inches);
    list.insert("draw:shadow-color", "#000000");
    list.insert("draw:shadow-opacity", c.opacity);
    const GraphicStyle style = read_graphic_style(list);
    ASSERT_EQ(style.shadow.has_value(), c.expected.has_value()) << c.name;
    if (!c.expected) continue;
    EXPECT_NEAR(style.shadow->offset_x, c.expected->offset_x, 0.01) << c.name;
    EXPECT_NEAR(style.shadow->offset_y, c.expected->offset_y, 0.01) << c.name;
    EXPECT_EQ(style.shadow->colour, c.expected->colour) << c.name;
    EXPECT_NEAR(style.shadow->opacity, c.expected->opacity, 1e-9) << c.name;
  }
}

// A bitmap fill's bytes as libmspub hands them over (a binary property) and as a producer
// writing base64 text would: the same bytes, every value of a byte among them; libmspub's
// are shared, not copied through text.
TEST(GraphicStyleReading, ABitmapFillKeepsItsBytes) {
  std::vector<unsigned char> bytes(256 * 3 + 1);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  const librevenge::RVNGBinaryData data(bytes.data(), bytes.size());
  librevenge::RVNGPropertyList binary;
  binary.insert("draw:fill", "bitmap");
  binary.insert("draw:fill-image", data);
  librevenge::RVNGPropertyList text = binary;
  text.insert("draw:fill-image", data.getBase64Data());
  for (const auto* list : {&binary, &text}) {
    const GraphicStyle style = read_graphic_style(*list);
    ASSERT_EQ(style.fill, GraphicStyle::Fill::bitmap);
    ASSERT_EQ(style.picture.data.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), style.picture.data.getDataBuffer()));
  }
  EXPECT_EQ(read_graphic_style(binary).picture.data.getDataBuffer(), data.getDataBuffer());
  EXPECT_TRUE(binary_data(binary, "draw:no-such-image").empty());

  struct Case {
    const char* name;
    const char* text;
    std::string bytes;  // nothing: no picture
  };
  const Case cases[] = {
      {"padded by two", "QQ==", "A"},
      {"padded by one", "QUI=", "AB"},
      {"whole", "QUJD", "ABC"},
      {"whitespace anywhere", " QU\nJD\r\n", "ABC"},
      {"every value of six bits", "+/+/", "\xfb\xff\xbf"},
      {"a character that is not base64", "QU*D", ""},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    librevenge::RVNGPropertyList list;
    list.insert("draw:fill-image", c.text);
    const librevenge::RVNGBinaryData read = binary_data(list, "draw:fill-image");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.getDataBuffer()), read.size()), c.bytes) << c.name;
  }
}

}  // namespace
}  // namespace pubserver
