// Fonts that Publisher documents name, and what they are drawn with here.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/layout/font_substitution.h"
#include "render/read/embedded_fonts.h"

namespace pubserver {
namespace {

std::string first_family(const FontChoice& choice) { return choice.families.substr(0, choice.families.find(',')); }

TEST(FontSubstitution, MetricTwinsAndNearestFonts) {
  struct Case {
    const char* publisher_name;
    const char* family;
    bool bold;
  };
  const Case cases[] = {
      {"Calibri", "Carlito", false},
      {"Cambria", "Caladea", false},
      {"Arial", "Liberation Sans", false},
      {"  arial  ", "Liberation Sans", false},
      {"TIMES NEW ROMAN", "Liberation Serif", false},
      {"Courier New", "Liberation Mono", false},
      {"Helvetica", "Liberation Sans", false},
      {"Arial Narrow", "Nimbus Sans Narrow", false},
      {"Century Gothic", "URW Gothic", false},
      {"Book Antiqua", "P052", false},
      {"Arial Black", "Liberation Sans", true},
      {"Franklin Gothic Demi Cond", "Nimbus Sans Narrow", true},
      {"Gill Sans MT", "Liberation Sans", false},
      {"Garamond", "Liberation Serif", false},
  };
  for (const Case& c : cases) {
    const FontChoice choice = substitute_font(c.publisher_name);
    EXPECT_EQ(choice.families, c.family) << c.publisher_name;
    EXPECT_EQ(choice.bold, c.bold) << c.publisher_name;
  }
}

TEST(FontSubstitution, UnlistedNamesKeepTheirNameAndFallBackByKind) {
  EXPECT_EQ(substitute_font("Futura Sans").families, "Futura Sans, Liberation Sans");
  EXPECT_EQ(substitute_font("Andale Mono").families, "Andale Mono, Liberation Mono");
  EXPECT_EQ(substitute_font("Sylfaen").families, "Sylfaen, Liberation Serif");
  // A comma would split the name into two families; control characters are no name.
  EXPECT_EQ(substitute_font("Evil, Sans").families, "Liberation Sans");
  EXPECT_EQ(substitute_font(std::string("Bad\x01Name")).families, "Liberation Serif");
  EXPECT_EQ(substitute_font("").families, "Liberation Serif");
}

// A substitute that is not installed silently falls back to a wider font, which is
// the very re-wrapping the table exists to prevent: scripts/setup.sh must install it.
TEST(FontSubstitution, EverySubstituteIsInstalled) {
  ASSERT_TRUE(FcInit());
  for (const char* name : {"Calibri", "Cambria", "Arial", "Times New Roman", "Courier New", "Arial Narrow",
                           "Century Gothic", "Bookman Old Style", "Book Antiqua", "Century Schoolbook", "Symbol",
                           "Verdana", "Tahoma", "Georgia", "Rockwell", "Monotype Corsiva"}) {
    const std::string family = first_family(substitute_font(name));
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    EXPECT_TRUE(fonts && fonts->nfont > 0) << name << " -> " << family << " is not installed";
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  }
}

// An Embedded OpenType value: the fixed header (sizes, version, flags, magic number), a
// stretch of names, then the font as its last part.
std::vector<unsigned char> eot(const std::vector<unsigned char>& font, uint32_t flags, uint32_t claimed_font_size = 0,
                               uint16_t magic = 0x504c) {
  std::vector<unsigned char> out(82 + 16, 0xee);
  auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  const auto total = static_cast<uint32_t>(out.size() + font.size());
  put32(0, total);
  put32(4, claimed_font_size ? claimed_font_size : static_cast<uint32_t>(font.size()));
  put32(8, 0x00020002);
  put32(12, flags);
  out[34] = static_cast<unsigned char>(magic & 0xff);
  out[35] = static_cast<unsigned char>(magic >> 8);
  for (unsigned char byte : font) out.push_back(flags & 0x10000000 ? byte ^ 0x50 : byte);
  return out;
}

TEST(EmbeddedFonts, TheFontIsTakenFromItsEmbeddedOpenTypeValue) {
  const std::vector<unsigned char> truetype = {0x00, 0x01, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x80,
                                               0x00, 0x03, 0x00, 0x40, 't', 'a', 'b', 'l'};
  struct Case {
    const char* name;
    std::vector<unsigned char> value;
    bool taken;
  };
  std::vector<unsigned char> cut_short = eot(truetype, 0);
  cut_short.resize(cut_short.size() - 1);
  std::vector<unsigned char> not_a_font = truetype;
  not_a_font[0] = 0x7f;
  const Case cases[] = {
      {"plain", eot(truetype, 0), true},
      {"encrypted with Publisher's key", eot(truetype, 0x10000020), true},
      {"compressed", eot(truetype, 0x4), false},
      {"a wrong magic number", eot(truetype, 0, 0, 0x1234), false},
      {"cut short", cut_short, false},
      {"a font size beyond the header", eot(truetype, 0, 0x7fffffff), false},
      {"not a font", eot(not_a_font, 0), false},
      {"only a header", std::vector<unsigned char>(40, 0), false},
  };
  for (const Case& c : cases) {
    const auto font = font_from_eot(c.value.data(), c.value.size());
    ASSERT_EQ(font.has_value(), c.taken) << c.name;
    if (font) {
      EXPECT_EQ(*font, truetype) << c.name;
    }
  }
  EXPECT_FALSE(font_from_eot(nullptr, 0));
}

}  // namespace
}  // namespace pubserver
