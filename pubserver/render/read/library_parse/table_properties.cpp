/*
 * Splits a border's text at whitespace and sorts the words by their first character, so width,
 * style and colour may come in any order.
 */
#include "table_properties.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "properties.h"

namespace pubserver {

namespace {

// The unit must touch the number: "0.0104in" gives 0.7488, while a bare "2" gives 0.
double parse_length_points(const std::string& word) {
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  const std::string unit(end);
  if (!std::isfinite(value)) return 0;
  if (unit == "in") return value * 72;
  if (unit == "pt") return value;
  if (unit == "cm") return value * 72 / 2.54;
  if (unit == "mm") return value * 72 / 25.4;
  return 0;
}

}  // namespace

CellBorder parse_border(const std::string& text) {
  std::istringstream words(text);
  CellBorder border;
  std::string word;
  bool visible = true;
  while (words >> word) {
    if (word == "none" || word == "hidden") visible = false;
    if (word[0] == '#') {
      border.colour = parse_colour(word).value_or(Rgb{});
    } else if ((word[0] >= '0' && word[0] <= '9') || word[0] == '.') {
      border.width = std::clamp(parse_length_points(word), 0.0, 72.0);
    }
  }
  // Applied after the loop so that "none" wins over a width on either side of it.
  if (!visible) border.width = 0;
  return border;
}

}  // namespace pubserver
