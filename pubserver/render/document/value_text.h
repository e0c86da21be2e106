#pragma once
// Values as the model's dump and the paint trace write them, one way for both, so a line of
// either reads the same: lengths in points to two decimals (never "-0.00"), colours as
// #rrggbb, text in double quotes with its quotes, backslashes, newlines and tabs escaped, outlines
// as SVG's path letters.

#include <cstddef>
#include <string>

#include "render/document/drawing.h"
#include "render/document/rgb.h"

namespace pubserver::value_text {

std::string points(double value);
std::string colour(const Rgb& rgb);
std::string quoted(const std::string& text);
// An outline as SVG's path letters, each piece with a space before it: " M x y L x y C ... Z".
std::string path(const Path& path);
// A short, stable name for a picture's bytes (FNV-1a), sixteen hex digits.
std::string digest(const unsigned char* bytes, std::size_t size);

}  // namespace pubserver::value_text
