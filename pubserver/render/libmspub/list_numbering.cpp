/*
 * Reads a list level's properties into a ListLevel and makes its labels from it. The level carries
 * the count between calls, so the same object has to be passed for each paragraph in turn.
 */
#include "list_numbering.h"

#include <algorithm>

#include "render/document/list_labels.h"
#include "render/read/library_parse/properties.h"
#include "render/read/library_parse/text_cleanup.h"

namespace pubserver {

ListLevel ordered_list_level(const librevenge::RVNGPropertyList& list) {
  ListLevel level;
  level.ordered = true;
  level.bullet = text(list, "style:num-format");
  level.prefix = clean_text(text(list, "style:num-prefix"));
  level.suffix = clean_text(text(list, "style:num-suffix"));
  // A missing start value counts as 1; -5 becomes 0 and 200000 becomes 100000.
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
  // The number is used before it moves on: prefix "(", format "a", suffix ")" and next_number 3
  // give "(c) " and leave 4.
  return level.prefix + list_label(level.next_number++, level.bullet) + level.suffix + " ";
}

std::string list_label(int number, const std::string& format) {
  // Letters count from a, whatever number the level starts from.
  if (format == "a") return list_number(std::max(number, 1), ListItem::Kind::lower_letter);
  if (format == "A") return list_number(std::max(number, 1), ListItem::Kind::upper_letter);
  if (format == "i") return list_number(number, ListItem::Kind::lower_roman);
  if (format == "I") return list_number(number, ListItem::Kind::upper_roman);
  return std::to_string(number);
}

}  // namespace pubserver
