// Which characters of libmspub's text some font draws, as the span they stand in sets them.
#include "render/libmspub/glyph_coverage.h"

#include <gtest/gtest.h>

namespace pubserver {
namespace {

TEST(GlyphCoverage, APrivateUseCharacterIsOnlyItsOwnFontsPicture) {
  struct Case {
    char32_t character;
    const char* font;
    bool covered;
  };
  const Case cases[] = {
      {U'A', "Arial", true},
      // FontAwesome's house: drawn by FontAwesome, never by the face another font is drawn
      // with, though an installed font has it.
      {U'\uf015', "FontAwesome", true},
      {U'\uf015', "Arial", false},
      {U'\U0010fffd', "Arial", false},  // no font has it
  };
  const EmbeddedFonts none;
  for (const Case& c : cases) {
    SpanStyle span;
    span.font_name = c.font;
    EXPECT_EQ(glyph_covered(c.character, span, none), c.covered)
        << static_cast<unsigned>(c.character) << " in " << c.font;
  }
}

}  // namespace
}  // namespace pubserver
