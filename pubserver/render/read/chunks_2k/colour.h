#pragma once
// Colours as Publisher 2.0 to 2000 store them, decoded the way libmspub decodes the
// colours it reads from the same documents, so what we read ourselves matches what it draws.

#include <cstdint>
#include <optional>

#include "render/read/library_parse/properties.h"

namespace pubserver {

// A colour word: one of the fixed colours by number, or red, green and blue bytes. Nothing
// for a colour of the document's own palette, which is not read here.
std::optional<Rgb> colour_reference(uint32_t reference);

// One of the fixed colours by number, as Publisher 2.0 stores a colour in one byte.
std::optional<Rgb> fixed_colour(uint8_t index);

}  // namespace pubserver
