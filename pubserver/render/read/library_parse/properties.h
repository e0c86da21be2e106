#pragma once
// Reading librevenge property lists: lengths in points, colours, numbers, texts.
// libmspub writes lengths in inches, points or twips and says which; everything here
// turns them into PDF points (1/72 inch), the unit the painter draws in.

#include <librevenge/librevenge.h>

#include <optional>
#include <string>

#include "render/document/rgb.h"

namespace pubserver {

// A length in points, or nothing when the property is missing, not a length or not finite.
std::optional<double> length_points(const librevenge::RVNGPropertyList& list, const char* name);

// A length, or `fallback`.
double length_points_or(const librevenge::RVNGPropertyList& list, const char* name, double fallback);

// A plain number (an int, a double, or a percentage as a fraction: "50%" is 0.5).
std::optional<double> number(const librevenge::RVNGPropertyList& list, const char* name);

// "#rrggbb"; nothing for anything else.
std::optional<Rgb> colour(const librevenge::RVNGPropertyList& list, const char* name);
std::optional<Rgb> parse_colour(const std::string& text);

// The text of a property, empty when it is missing.
std::string text(const librevenge::RVNGPropertyList& list, const char* name);

// The bytes of a binary property (a picture, a font), empty when it is missing or not base64.
// libmspub hands a picture over as librevenge's binary property, whose only reading is base64
// text, and a fill's picture as base64 text itself; the bytes are shared with a binary property
// instead where librevenge keeps them as 0.0 does.
librevenge::RVNGBinaryData binary_data(const librevenge::RVNGPropertyList& list, const char* name);

}  // namespace pubserver
