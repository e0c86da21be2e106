// Text as the installed fonts draw it: symbol fonts' codes as Unicode, and characters no font
// has left out and counted instead of drawn as boxes of hex digits.
#include <gtest/gtest.h>

#include "render/layout/drawable_text.h"

namespace pubserver {
namespace {

// A machine whose fonts have Latin, Greek and the bullet, and nothing else.
bool latin_and_greek(char32_t c) { return c < 0x400 || c == 0x2022; }

TEST(DrawableText, CharactersNoFontHasAreLeftOutAndCounted) {
  struct Case {
    const char* font;
    const char* text;
    const char* drawn;
    std::size_t left_out;
  };
  const Case cases[] = {
      {"Calibri", "Caf\u00e9 \u03b1", "Caf\u00e9 \u03b1", 0},
      {"Calibri", "A\u4e2d\u6587B", "AB", 2},
      {"Calibri", "\U0001F600!", "!", 1},
      // A symbol font's codes are drawn as what they stand for, which the fonts here have.
      {"Symbol", "\uf0b7 a", "\u2022 \u03b1", 0},
      {" symbol", "\uf0ae", "", 1},
      // The same codes in a text font are no character any font has.
      {"Calibri", "\uf0b7", "", 1},
      // Spaces, breaks and characters that draw nothing need no font.
      {"Calibri", "a\tb\u2028c\u00a0d\u200de\u3000f\ufe0f\u00ad", "a\tb\u2028c\u00a0d\u200de\u3000f\ufe0f\u00ad", 0},
      // The stand-in for an object in the text is no character to draw, nor one missing.
      {"Calibri", "a\ufffcb", "ab", 0},
      {"", "", "", 0},
  };
  for (const Case& c : cases) {
    std::size_t left_out = 0;
    EXPECT_EQ(drawable_text(c.font, c.text, latin_and_greek, left_out), c.drawn) << c.font << " " << c.text;
    EXPECT_EQ(left_out, c.left_out) << c.font << " " << c.text;
  }
}

TEST(DrawableText, TheCountAddsUpOverADocument) {
  std::size_t left_out = 0;
  drawable_text("Arial", "\u4e2d", latin_and_greek, left_out);
  drawable_text("Wingdings", "\uf0ff", latin_and_greek, left_out);
  drawable_text("Arial", "ok", latin_and_greek, left_out);
  EXPECT_EQ(left_out, 2u);
}

// The fonts setup.sh installs cover the scripts and symbols real documents use.
TEST(DrawableText, InstalledFontsCoverTheScriptsDocumentsUse) {
  const FontCoverage& installed = installed_font_coverage();
  for (const char32_t c : {U'A', U'\u00e9', U'\u03b1', U'\u0416', U'\u4e2d', U'\u7c64', U'\u3042', U'\ud55c',
                           U'\u2022', U'\u25aa', U'\u2713', U'\u2b9a', U'\U0001F589', U'\u239b', U'\uf015'}) {
    EXPECT_TRUE(installed.covers(c)) << std::hex << static_cast<uint32_t>(c);
  }
  EXPECT_FALSE(installed.covers(U'\U0010FFFD'));
}

}  // namespace
}  // namespace pubserver
