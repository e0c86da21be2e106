#include "list_numbering.h"

#include <algorithm>
#include <cctype>

#include "render/read/libmspub/properties.h"
#include "render/read/libmspub/text_cleanup.h"

namespace pubserver {

ListLevel ordered_list_level(const librevenge::RVNGPropertyList& list) {
  ListLevel level;
  level.ordered = true;
  level.bullet = text(list, "style:num-format");
  level.prefix = clean_text(text(list, "style:num-prefix"));
  level.suffix = clean_text(text(list, "style:num-suffix"));
  level.next_number = std::clamp(static_cast<int>(number(list, "text:start-value").value_or(1)), 0, 100000);
  return level;
}

ListLevel unordered_list_level(const librevenge::RVNGPropertyList& list) {
  ListLevel level;
  level.bullet = clean_text(text(list, "text:bullet-char"));
  if (level.bullet.empty()) level.bullet = "\u2022";
  return level;
}

std::string next_list_label(ListLevel& level) {
  if (!level.ordered) return level.bullet + " ";
  return level.prefix + list_label(level.next_number++, level.bullet) + level.suffix + " ";
}

std::string list_label(int number, const std::string& format) {
  if (format == "a" || format == "A") {
    std::string label;
    for (int n = std::max(number, 1); n > 0; n = (n - 1) / 26) {
      label.insert(label.begin(), static_cast<char>((format == "a" ? 'a' : 'A') + (n - 1) % 26));
    }
    return label;
  }
  if ((format == "i" || format == "I") && number > 0 && number < 4000) {
    static const char* const numerals[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
    static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    std::string label;
    for (int i = 0; i < 13; ++i) {
      for (; number >= values[i]; number -= values[i]) label += numerals[i];
    }
    if (format == "I")
      std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::toupper(c); });
    return label;
  }
  return std::to_string(number);
}

}  // namespace pubserver
