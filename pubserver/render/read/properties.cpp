/*
 * Looks up a property by name and converts it to a plain value, giving an empty result for one
 * that is missing or unusable so that callers choose their own defaults.
 */
#include "properties.h"

#include <cmath>
#include <cstdlib>

namespace pubserver {

namespace {

// Infinities and NaN count as missing, so a caller's value_or default replaces them; std::clamp
// would pass a NaN on.
std::optional<double> finite(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<double> length_points(const librevenge::RVNGPropertyList& list, const char* name) {
  const librevenge::RVNGProperty* property = list[name];
  if (!property) return std::nullopt;
  const double value = property->getDouble();
  switch (property->getUnit()) {
    case librevenge::RVNG_INCH:
      return finite(value * 72.0);
    case librevenge::RVNG_POINT:
      return finite(value);
    // 240 twips make 12 points.
    case librevenge::RVNG_TWIP:
      return finite(value / 20.0);
    case librevenge::RVNG_GENERIC:
      // A bare number where a length belongs: librevenge's own convention is inches.
      return finite(value * 72.0);
    // Percentages end here too, so length_points_or gives its fallback for them.
    default:
      return std::nullopt;
  }
}

double length_points_or(const librevenge::RVNGPropertyList& list, const char* name, double fallback) {
  return length_points(list, name).value_or(fallback);
}

// The unit is ignored, so a property of 2 inches gives 2, not 144.
std::optional<double> number(const librevenge::RVNGPropertyList& list, const char* name) {
  const librevenge::RVNGProperty* property = list[name];
  if (!property) return std::nullopt;
  return finite(property->getDouble());
}

std::optional<Rgb> parse_colour(const std::string& text) {
  // Short forms such as #fff are refused; the length check also keeps the loop below inside the
  // string.
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  int digits[6];
  for (int i = 0; i < 6; ++i) {
    digits[i] = hex_digit(text[static_cast<size_t>(i) + 1]);
    if (digits[i] < 0) return std::nullopt;
  }
  // #ff8000 gives 255/255, 128/255 and 0/255: red 1, green about 0.502, blue 0.
  return Rgb{(digits[0] * 16 + digits[1]) / 255.0, (digits[2] * 16 + digits[3]) / 255.0,
             (digits[4] * 16 + digits[5]) / 255.0};
}

std::optional<Rgb> colour(const librevenge::RVNGPropertyList& list, const char* name) {
  const librevenge::RVNGProperty* property = list[name];
  if (!property) return std::nullopt;
  return parse_colour(property->getStr().cstr());
}

std::string text(const librevenge::RVNGPropertyList& list, const char* name) {
  const librevenge::RVNGProperty* property = list[name];
  if (!property) return {};
  return property->getStr().cstr();
}

}  // namespace pubserver
