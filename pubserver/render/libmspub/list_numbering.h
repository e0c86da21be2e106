#pragma once
// The labels libmspub's lists put before each of their paragraphs: a bullet, or a number in
// the list's format between its prefix and suffix.

#include <string>

#include <librevenge/librevenge.h>

namespace pubserver {

struct ListLevel {
  bool ordered = false;
  std::string bullet;  // an unordered list's bullet; an ordered list's number format
  std::string prefix;
  std::string suffix;
  int next_number = 1;
};

// A level as libmspub opens it.
ListLevel ordered_list_level(const librevenge::RVNGPropertyList& list);
ListLevel unordered_list_level(const librevenge::RVNGPropertyList& list);

// The label of the level's next paragraph, the space after it included; an ordered level
// counts on.
std::string next_list_label(ListLevel& level);

// `number` in the format libmspub names: "a"/"A" letters (z, then aa), "i"/"I" Roman numerals
// (below 4000), else decimal.
std::string list_label(int number, const std::string& format);

}  // namespace pubserver
