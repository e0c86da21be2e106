/*
 * Writes values as short text for the dump and the trace. Each function works from its arguments
 * alone and keeps nothing between calls; path() takes its coordinates through points(), so they
 * round as lengths do.
 */
#include "value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace pubserver::value_text {

std::string points(double value) {
  // Values that would round to zero lose their sign here: -0.004 prints "0.00".
  if (std::abs(value) < 0.005) value = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string colour(const Rgb& rgb) {
  // Clamping comes first, so 1.2 gives ff rather than a third digit, and "#rrggbb" with its
  // terminator exactly fills the eight bytes below. 0.5 gives 127.5, rounded to 128, hence 80.
  auto channel = [](double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(rgb.red), channel(rgb.green), channel(rgb.blue));
  return text;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + '"';
}

std::string path(const Path& path) {
  std::string out;
  for (const PathSegment& segment : path) {
    const auto& p = segment.points;
    switch (segment.kind) {
      case PathSegment::Kind::move_to: out += " M " + points(p[0]) + ' ' + points(p[1]); break;
      case PathSegment::Kind::line_to: out += " L " + points(p[0]) + ' ' + points(p[1]); break;
      case PathSegment::Kind::curve_to:
        out += " C " + points(p[0]) + ' ' + points(p[1]) + ' ' + points(p[2]) + ' ' + points(p[3]) + ' ' +
               points(p[4]) + ' ' + points(p[5]);
        break;
      case PathSegment::Kind::close: out += " Z"; break;
    }
  }
  return out;
}

std::string digest(const unsigned char* bytes, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ull;
  // The byte goes in before the multiplication, which wraps at 64 bits; the other order gives
  // different names. With size 0, `bytes` is not read.
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace pubserver::value_text
