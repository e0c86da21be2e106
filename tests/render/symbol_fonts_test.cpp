// Text set in Symbol, Wingdings and Webdings, and the Unicode characters it is drawn as.
#include <gtest/gtest.h>

#include <cstdint>

#include "render/fonts/symbol_fonts.h"

namespace pubserver {
namespace {

TEST(SymbolFonts, FontsAreKnownByTheirNames) {
  struct Case {
    const char* name;
    std::optional<SymbolFont> font;
  };
  const Case cases[] = {
      {"Symbol", SymbolFont::symbol},          {" SYMBOL ", SymbolFont::symbol},
      {"Wingdings", SymbolFont::wingdings},    {"wingdings 2", SymbolFont::wingdings_2},
      {"Wingdings 3", SymbolFont::wingdings_3}, {"Webdings", SymbolFont::webdings},
      {"Calibri", std::nullopt},               {"Symbola", std::nullopt},
      {"", std::nullopt},                      {"Standard Symbols PS", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(symbol_font(c.name), c.font) << c.name;
}

TEST(SymbolFonts, CodesBecomeTheCharactersTheyStandFor) {
  struct Case {
    SymbolFont font;
    char32_t code;
    std::optional<char32_t> unicode;
  };
  const Case cases[] = {
      // Bullets stay bullets, whether stored as the font's code or in the Private Use Area.
      {SymbolFont::symbol, 0xb7, U'\u2022'},
      {SymbolFont::symbol, 0xf0b7, U'\u2022'},
      {SymbolFont::wingdings, 0x9f, U'\u2022'},
      {SymbolFont::wingdings, 0xf0a7, U'\u25aa'},   // Word's square bullet
      {SymbolFont::wingdings, 0xf0d8, U'\u2b9a'},   // its arrowhead bullet
      {SymbolFont::wingdings, 0xf0fc, U'\u2713'},   // its check mark
      {SymbolFont::wingdings, 'J', U'\u263a'},
      {SymbolFont::wingdings, 0x21, U'\U0001F589'},
      // Symbol's letters are Greek, its signs mathematical.
      {SymbolFont::symbol, 'a', U'\u03b1'},
      {SymbolFont::symbol, 'm', U'\u03bc'},
      {SymbolFont::symbol, 'D', U'\u0394'},
      {SymbolFont::symbol, 0xf0a5, U'\u221e'},
      {SymbolFont::symbol, '1', U'1'},
      // Pieces of tall brackets: the characters Unicode made for them, not the Private Use Area.
      {SymbolFont::symbol, 0xe6, U'\u239b'},
      {SymbolFont::symbol, 0xd2, U'\u00ae'},
      {SymbolFont::wingdings_2, 0x21, U'\U0001F58A'},
      {SymbolFont::wingdings_3, 0x30, U'\u2b7d'},
      {SymbolFont::webdings, 0x61, U'\u2714'},
      {SymbolFont::webdings, 0xf020, U' '},
      // Codes the font leaves empty, and characters that are not its codes.
      {SymbolFont::symbol, 0x80, std::nullopt},
      {SymbolFont::symbol, 0xf0f0, std::nullopt},
      {SymbolFont::wingdings, 0xff, std::nullopt},
      {SymbolFont::symbol, 0x1f, std::nullopt},
      {SymbolFont::symbol, 0x100, std::nullopt},
      {SymbolFont::wingdings, 0xf100, std::nullopt},
      {SymbolFont::wingdings, 0x4e2d, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(symbol_character(c.font, c.code), c.unicode) << static_cast<int>(c.font) << " " << std::hex << static_cast<uint32_t>(c.code);
  }
}

TEST(SymbolFonts, TextKeepsWhatIsNotACodeOfTheFont) {
  EXPECT_EQ(symbol_text_as_unicode(SymbolFont::symbol, "a\uf062 = \u4e2d"), "\u03b1\u03b2 = \u4e2d");
  EXPECT_EQ(symbol_text_as_unicode(SymbolFont::wingdings, "\uf0a7\t\uf0ff"), "\u25aa\t\uf0ff");
  EXPECT_EQ(symbol_text_as_unicode(SymbolFont::webdings, ""), "");
}

}  // namespace
}  // namespace pubserver
