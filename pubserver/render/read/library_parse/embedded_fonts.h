#pragma once
// Fonts a document carries. Publisher (2007 and later, when asked to) embeds the TrueType
// fonts a publication uses, and libmspub hands each over as Embedded OpenType. A document's
// own font draws its text as Publisher drew it, where an installed substitute would break
// its lines elsewhere; it is used wherever the document names it, ahead of the substitute.
//
// Each document gets a font configuration of its own (the system's fonts plus its embedded
// ones), so a font one document carries never reaches the next. The font files live in
// anonymous memory files: nothing is written to disk and nothing is left behind.

#include <pango/pango.h>

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pubserver {

// The TrueType or OpenType font inside an Embedded OpenType value; nothing when it is
// damaged or compressed (MicroType Express, which Publisher does not write).
std::optional<std::vector<unsigned char>> font_from_eot(const unsigned char* data, std::size_t size);

class EmbeddedFonts {
 public:
  EmbeddedFonts() = default;
  ~EmbeddedFonts();
  EmbeddedFonts(const EmbeddedFonts&) = delete;
  EmbeddedFonts& operator=(const EmbeddedFonts&) = delete;

  // Takes a font the document embeds under `name`; false when it cannot be used (it is then
  // drawn with the substitute, as before).
  bool add(std::string_view name, const unsigned char* eot, std::size_t size);
  // Whether text in the font named `name` can be drawn with an embedded font.
  bool has(std::string_view name) const;
  // Whether one of the fonts taken has a character.
  bool covers(char32_t character) const;
  // The fonts to lay out text with: the system's and the embedded ones. Nothing until a font
  // was taken.
  PangoFontMap* font_map() const { return font_map_; }

 private:
  void* config_ = nullptr;  // FcConfig
  PangoFontMap* font_map_ = nullptr;
  std::vector<int> files_;
  std::set<std::string> families_;  // lower case
  void* characters_ = nullptr;      // FcCharSet of the fonts taken
};

}  // namespace pubserver
