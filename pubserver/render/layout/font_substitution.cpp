#include "font_substitution.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pubserver {

namespace {

struct Substitute {
  std::string_view name;  // lower case
  std::string_view family;
  bool bold;
};

constexpr std::string_view sans = "Liberation Sans";
constexpr std::string_view serif = "Liberation Serif";
constexpr std::string_view mono = "Liberation Mono";

// Metric-compatible twins first, then the nearest in width for fonts without one.
constexpr std::array substitutes{
    Substitute{"arial", sans, false},
    Substitute{"arial mt", sans, false},
    Substitute{"helvetica", sans, false},
    Substitute{"microsoft sans serif", sans, false},
    Substitute{"ms sans serif", sans, false},
    Substitute{"arial narrow", "Nimbus Sans Narrow", false},
    Substitute{"helvetica narrow", "Nimbus Sans Narrow", false},
    Substitute{"times new roman", serif, false},
    Substitute{"times", serif, false},
    Substitute{"times new roman ps", serif, false},
    Substitute{"ms serif", serif, false},
    Substitute{"courier new", mono, false},
    Substitute{"courier", mono, false},
    Substitute{"calibri", "Carlito", false},
    Substitute{"cambria", "Caladea", false},
    Substitute{"century gothic", "URW Gothic", false},
    Substitute{"itc avant garde gothic", "URW Gothic", false},
    Substitute{"bookman old style", "URW Bookman", false},
    Substitute{"itc bookman", "URW Bookman", false},
    Substitute{"book antiqua", "P052", false},
    Substitute{"palatino", "P052", false},
    Substitute{"palatino linotype", "P052", false},
    Substitute{"century schoolbook", "C059", false},
    Substitute{"new century schoolbook", "C059", false},
    Substitute{"symbol", "Standard Symbols PS", false},
    // No twin installed: the closest in width and kind.
    Substitute{"arial black", sans, true},
    Substitute{"arial rounded mt bold", sans, true},
    Substitute{"franklin gothic book", sans, false},
    Substitute{"franklin gothic medium", sans, false},
    Substitute{"franklin gothic demi", sans, true},
    Substitute{"franklin gothic heavy", sans, true},
    Substitute{"franklin gothic demi cond", "Nimbus Sans Narrow", true},
    Substitute{"franklin gothic medium cond", "Nimbus Sans Narrow", false},
    Substitute{"gill sans mt", sans, false},
    Substitute{"gill sans", sans, false},
    Substitute{"gill sans mt condensed", "Nimbus Sans Narrow", false},
    Substitute{"gill sans ultra bold", sans, true},
    Substitute{"trebuchet ms", sans, false},
    Substitute{"tw cen mt", "Nimbus Sans Narrow", false},
    Substitute{"tw cen mt condensed", "Nimbus Sans Narrow", false},
    Substitute{"segoe ui", sans, false},
    Substitute{"lucida sans", sans, false},
    Substitute{"lucida sans unicode", sans, false},
    Substitute{"candara", "Carlito", false},
    Substitute{"corbel", "Carlito", false},
    Substitute{"verdana", "DejaVu Sans", false},
    Substitute{"tahoma", "DejaVu Sans Condensed", false},
    Substitute{"impact", "Nimbus Sans Narrow", true},
    Substitute{"haettenschweiler", "Nimbus Sans Narrow", true},
    Substitute{"garamond", serif, false},
    Substitute{"garamond mt", serif, false},
    Substitute{"constantia", "Caladea", false},
    Substitute{"georgia", "DejaVu Serif Condensed", false},
    Substitute{"rockwell", "DejaVu Serif", false},
    Substitute{"rockwell extra bold", "DejaVu Serif", true},
    Substitute{"rockwell condensed", "Nimbus Sans Narrow", true},
    Substitute{"bodoni mt", serif, false},
    Substitute{"goudy old style", serif, false},
    Substitute{"perpetua", serif, false},
    Substitute{"baskerville old face", serif, false},
    Substitute{"centaur", serif, false},
    Substitute{"consolas", mono, false},
    Substitute{"lucida console", mono, false},
    Substitute{"monotype corsiva", "Z003", false},
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// For a name nobody listed: its kind, told by the words it is made of.
std::string_view generic_for(const std::string& name) {
  for (std::string_view word : {"mono", "courier", "console", "typewriter", "code"}) {
    if (contains(name, word)) return mono;
  }
  for (std::string_view word : {"sans", "gothic", "grotesk", "grotesque", "helvet", "arial"}) {
    if (contains(name, word)) return sans;
  }
  return serif;
}

bool usable_family_name(std::string_view name) {
  // Pango reads ',' as a list separator in a family; such a name cannot be passed on.
  return !name.empty() && name.size() <= 64 && name.find(',') == std::string_view::npos &&
         std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20; });
}

}  // namespace

FontChoice substitute_font(std::string_view publisher_name) {
  const std::string_view name = trimmed(publisher_name);
  const std::string key = lower(name);
  for (const Substitute& entry : substitutes) {
    if (entry.name == key) return {std::string(entry.family), entry.bold};
  }
  const std::string_view generic = generic_for(key);
  if (!usable_family_name(name)) return {std::string(generic), false};
  // An installed font of that very name wins; otherwise fontconfig moves on to the generic one.
  return {std::string(name) + ", " + std::string(generic), false};
}

}  // namespace pubserver
