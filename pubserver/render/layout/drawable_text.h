#pragma once
// Text as the installed fonts can draw it. A character no font has would come out as Pango's
// box of hex digits, which Publisher never shows: it is left out, and counted, so that a
// document that needs a font this machine lacks says so. Symbol fonts' codes become the
// characters they stand for first (symbol_fonts.h).

#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace pubserver {

// What a document's text asked of the fonts.
struct FontUse {
  // Characters no font has, left out.
  std::size_t characters_left_out = 0;
  // The fonts the text names, as the document names them, and whether the document carries
  // the font.
  std::map<std::string, bool> families;
};

// Whether some font draws a character.
using CharacterCoverage = std::function<bool(char32_t)>;

// Valid UTF-8 text set in the font the document names `font_name`, as it is drawn: symbol
// fonts' codes as Unicode, and without the characters `covered` says no font has (counted in
// `left_out`). Spaces, line breaks and characters that are never drawn (joiners, marks of
// direction) are always kept: Pango places them without a glyph. The stand-in for an object
// in the text (U+FFFC) is dropped.
std::string drawable_text(std::string_view font_name, std::string_view text, const CharacterCoverage& covered,
                          std::size_t& left_out);

// The characters any font of a configuration has.
class FontCoverage {
 public:
  explicit FontCoverage(FcConfig* config);
  ~FontCoverage();
  FontCoverage(const FontCoverage&) = delete;
  FontCoverage& operator=(const FontCoverage&) = delete;

  bool covers(char32_t character) const;

 private:
  FcCharSet* characters_ = nullptr;
};

// The characters the installed fonts have, under the shared configuration (font_config.h),
// gathered once per process.
const FontCoverage& installed_font_coverage();

}  // namespace pubserver
