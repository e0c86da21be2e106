#pragma once
// Publisher documents name Windows fonts that a Linux machine does not have. Each is drawn
// with an installed font of the same advance widths where one exists (Carlito for Calibri,
// Liberation for Arial, Times New Roman and Courier New, the URW fonts for the PostScript
// classics), so that lines break where Publisher broke them and headings keep their width.
// Fonts without such a twin get the installed font closest in width and kind.

#include <string>
#include <string_view>

namespace pubserver {

struct FontChoice {
  // A Pango family list: the font to use, then the fallbacks.
  std::string families;
  // Some names are a weight of a family ("Arial Black", "Franklin Gothic Demi").
  bool bold = false;
};

FontChoice substitute_font(std::string_view publisher_name);

}  // namespace pubserver
