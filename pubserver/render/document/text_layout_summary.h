#pragma once
// What layout made of an item's text, as the dump prints it: each line shown, with its text,
// where it is drawn, its column and the runs of one face it is set in, and where the story
// runs on beyond the box. A record of layout/'s
// work, in plain values: the model holds no Pango object.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "text_flow.h"

namespace pubserver {

// A stretch of a line set in one face, as the shaper set it.
struct LaidOutRun {
  std::string text;  // its characters
  std::string face;  // the face it is set in and its size, as Pango names them ("Liberation Sans 12px")
  double left = 0;   // points from the line's left end
  double width = 0;  // points
};

struct LaidOutLine {
  std::optional<std::size_t> cell;  // a table's cell, in the table's order; nothing for a text box
  std::optional<int> column;        // of a text box of several columns, the column, from 0
  std::string text;                 // the line's characters, as drawn
  double left = 0;                  // points, in the item's unturned place on the page
  double baseline = 0;
  std::vector<LaidOutRun> runs;  // in order along the line
};

struct TextLayoutSummary {
  std::vector<LaidOutLine> lines;
  // Where in the box's flow the text it cannot show begins: nothing when every line shows.
  std::optional<TextPosition> overflow;
};

}  // namespace pubserver
