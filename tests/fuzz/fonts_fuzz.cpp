// The reader of embedded fonts: the font inside an Embedded OpenType value, then handed to
// fontconfig and FreeType as the renderer hands it.

#include <cstddef>
#include <cstdint>

#include "render/read/library_parse/embedded_fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!pubserver::font_from_eot(data, size)) return 0;
  // Under a name no seed's font has: the font is read by fontconfig and FreeType, and no
  // font configuration is loaded for it, which would cost each run a tenth of a second.
  pubserver::EmbeddedFonts fonts;
  (void)fonts.add("Fuzzed Font", data, size);
  return 0;
}
