// Fonts that Publisher documents name, and what they are drawn with here.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

#include "render/font_substitution.h"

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

}  // namespace
}  // namespace pubserver
