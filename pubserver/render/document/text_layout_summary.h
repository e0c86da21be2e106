#pragma once
// What layout made of an item's text, as the dump prints it: each line shown, with its text
// and where it is drawn, and where the story runs on beyond the box. A record of layout/'s
// work, in plain values: the model holds no Pango object.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "text_flow.h"

namespace pubserver {

struct LaidOutLine {
  std::optional<std::size_t> cell;  // a table's cell, in the table's order; nothing for a text box
  std::string text;                 // the line's characters, as drawn
  double left = 0;                  // points, in the item's unturned place on the page
  double baseline = 0;
};

struct TextLayoutSummary {
  std::vector<LaidOutLine> lines;
  // Where in the box's flow the text it cannot show begins: nothing when every line shows.
  std::optional<TextPosition> overflow;
};

}  // namespace pubserver
