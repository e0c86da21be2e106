#pragma once
// Values as the model's dump and the paint trace write them, one way for both, so a line of
// either reads the same: lengths in points to two decimals (never "-0.00"), colours as
// #rrggbb, text in double quotes with its quotes, backslashes, newlines and tabs escaped.

#include <string>

#include "render/document/rgb.h"

namespace pubserver::value_text {

std::string points(double value);
std::string colour(const Rgb& rgb);
std::string quoted(const std::string& text);

}  // namespace pubserver::value_text
