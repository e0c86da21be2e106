#include "glyph_coverage.h"

#include "render/fonts/font_config.h"
#include "render/layout/drawable_text.h"
#include "render/layout/font_substitution.h"

namespace pubserver {

bool glyph_covered(char32_t character, const SpanStyle& span, const EmbeddedFonts& embedded) {
  if (span.font_embedded && embedded.covers(character)) return true;
  // A private-use character means something only in the font that defines it (FontAwesome's
  // icons): drawn by any other font that has one, it would be some other picture.
  const bool private_use = (character >= 0xe000 && character <= 0xf8ff) || character >= 0xf0000;
  if (private_use) {
    return chosen_face_has(shared_font_config(),
                           font_family(span.font_name.empty() ? "Times New Roman" : span.font_name), character);
  }
  return installed_font_coverage().covers(character);
}

}  // namespace pubserver
