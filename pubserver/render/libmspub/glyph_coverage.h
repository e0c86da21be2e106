#pragma once
// Whether some font draws a character of libmspub's text, as the span it stands in sets it.

#include "render/document/text_flow.h"
#include "render/read/library_parse/embedded_fonts.h"

namespace pubserver {

// A font the document carries draws what it has; a private-use character only the face the
// span's font is drawn with (any other face's would be some other picture); anything else any
// installed font.
bool glyph_covered(char32_t character, const SpanStyle& span, const EmbeddedFonts& embedded);

}  // namespace pubserver
