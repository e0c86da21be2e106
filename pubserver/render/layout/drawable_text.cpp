#include "drawable_text.h"

#include <memory>

#include "common/unicode.h"
#include "render/fonts/font_config.h"
#include "render/fonts/symbol_fonts.h"

namespace pubserver {

namespace {

struct ObjectSetRelease {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct PatternRelease {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetRelease {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

// Characters Pango lays out without a glyph of any font: spaces and separators it places
// itself, and the default-ignorable characters (joiners, direction marks, variation
// selectors, tags) that draw nothing.
bool needs_no_glyph(char32_t c) {
  if (c < 0x20 || c == ' ' || c == 0xa0 || c == 0xad || c == 0x34f || c == 0x61c) return true;
  if ((c >= 0x115f && c <= 0x1160) || (c >= 0x17b4 && c <= 0x17b5) || (c >= 0x180b && c <= 0x180f)) return true;
  if ((c >= 0x2000 && c <= 0x200f) || (c >= 0x2028 && c <= 0x202f) || (c >= 0x205f && c <= 0x206f)) return true;
  if (c == 0x3000 || c == 0x3164 || (c >= 0xfe00 && c <= 0xfe0f) || c == 0xfeff || c == 0xffa0) return true;
  if ((c >= 0xfff0 && c <= 0xfff8) || (c >= 0x1bca0 && c <= 0x1bca3) || (c >= 0x1d173 && c <= 0x1d17a)) return true;
  return c >= 0xe0000 && c <= 0xe0fff;
}

// U+FFFC stands in the text where an object sits (Publisher's inline pictures and fields); the
// object is drawn, or not, on its own, and the stand-in never is: fonts that have it draw a box.
constexpr char32_t object_replacement = 0xfffc;

}  // namespace

std::string drawable_text(std::string_view font_name, std::string_view text, const CharacterCoverage& covered,
                          std::size_t& left_out) {
  std::string mapped;
  if (const auto symbols = symbol_font(font_name)) {
    mapped = symbol_text_as_unicode(*symbols, text);
    text = mapped;
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const char32_t c = tarvoke::decode_utf8(text, at);
    if (c == object_replacement) continue;
    if (needs_no_glyph(c) || covered(c)) {
      out.append(text.substr(start, at - start));
    } else {
      ++left_out;
    }
  }
  return out;
}

FontCoverage::FontCoverage(FcConfig* config) : characters_(FcCharSetCreate()) {
  std::unique_ptr<FcPattern, PatternRelease> any(FcPatternCreate());
  std::unique_ptr<FcObjectSet, ObjectSetRelease> wanted(FcObjectSetBuild(FC_CHARSET, nullptr));
  std::unique_ptr<FcFontSet, FontSetRelease> fonts(
      characters_ && any && wanted ? FcFontList(config, any.get(), wanted.get()) : nullptr);
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcCharSet* font_characters = nullptr;
    if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &font_characters) == FcResultMatch) {
      FcCharSetMerge(characters_, font_characters, nullptr);
    }
  }
}

FontCoverage::~FontCoverage() {
  if (characters_) FcCharSetDestroy(characters_);
}

bool FontCoverage::covers(char32_t character) const {
  return characters_ && FcCharSetHasChar(characters_, static_cast<FcChar32>(character));
}

const FontCoverage& installed_font_coverage() {
  static const FontCoverage coverage(shared_font_config());
  return coverage;
}

}  // namespace pubserver
