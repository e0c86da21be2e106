/*
 * Joins the document's three counts of undrawn things into one line, leaving out those that are
 * zero.
 */
#include "not_drawn.h"

#include <cstddef>

namespace pubserver {

std::string not_drawn_summary(const Document& document) {
  std::string out;
  const auto name = [&](std::size_t count, const char* one, const char* many) {
    if (count == 0) return;
    // Text already in `out` means an earlier kind was named, so no comma leads the line.
    if (!out.empty()) out += ", ";
    out += std::to_string(count) + ' ' + (count == 1 ? one : many);
  };
  name(document.characters_not_drawn, "character", "characters");
  name(document.pictures_not_drawn, "picture", "pictures");
  name(document.wordart_not_drawn, "WordArt", "WordArt");
  return out;
}

}  // namespace pubserver
