/*
 * Turns list items into label texts and puts them into a text flow. put_list_labels picks the
 * paragraphs that have an item, some text and no label yet; list_labels counts through just those,
 * and list_number writes each count in its form. All labels are worked out before the first
 * paragraph changes. A labelled paragraph keeps its item in `list`, so a second call passes it by.
 */
#include "list_labels.h"

#include <algorithm>
#include <cctype>

#include "common/unicode.h"

namespace pubserver {

namespace {

// Built from the last letter to the first. No letter stands for zero, hence the n - 1: 28 gives B
// (27 % 26 = 1), then n = 27 / 26 = 1 gives A, so AB. Zero or less gives an empty string.
std::string letters(int number, char first) {
  std::string label;
  for (int n = number; n > 0; n = (n - 1) / 26) label.insert(label.begin(), static_cast<char>(first + (n - 1) % 26));
  return label;
}

// Takes the largest value that still fits, again and again. The table must stay in falling order,
// with pairs such as cm among the single letters: 1994 becomes m, cm, xc, iv.
std::string roman(int number, bool upper) {
  static const char* const numerals[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
  static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
  std::string label;
  for (int i = 0; i < 13; ++i) {
    for (; number >= values[i]; number -= values[i]) label += numerals[i];
  }
  if (upper) std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::toupper(c); });
  return label;
}

bool numbered(const ListItem& item) { return item.kind != ListItem::Kind::bullet; }

bool shows_text(const Paragraph& paragraph) {
  return std::any_of(paragraph.runs.begin(), paragraph.runs.end(),
                     [](const TextRun& run) { return !run.text.empty(); });
}

}  // namespace

std::string list_number(int number, ListItem::Kind kind) {
  switch (kind) {
    case ListItem::Kind::bullet: return {};
    case ListItem::Kind::arabic: break;
    case ListItem::Kind::arabic_two_digits: {
      // Built in place: GCC 12 takes "0" + std::to_string(...) for an overlapping copy at -O3.
      std::string digits = std::to_string(number);
      if (number >= 0 && number < 10) digits.insert(digits.begin(), '0');
      return digits;
    }
    case ListItem::Kind::upper_roman:
    case ListItem::Kind::lower_roman:
      if (number > 0 && number < 4000) return roman(number, kind == ListItem::Kind::upper_roman);
      break;
    case ListItem::Kind::upper_letter:
    case ListItem::Kind::lower_letter:
      // Past ZZZZ the labels would only grow.
      if (number > 0 && number <= 475254) return letters(number, kind == ListItem::Kind::upper_letter ? 'A' : 'a');
      break;
  }
  return std::to_string(number);
}

std::vector<std::string> list_labels(const std::vector<const ListItem*>& items) {
  std::vector<std::string> labels(items.size());
  const ListItem* before = nullptr;
  int number = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ListItem* item = items[i];
    if (item && !numbered(*item)) labels[i] = item->bullet;
    if (item && numbered(*item)) {
      const bool goes_on = before && numbered(*before) && before->kind == item->kind;
      // A count far past any list a page holds stops growing rather than overflowing.
      number = goes_on ? std::min(number + 1, 1000000) : std::clamp(item->restart.value_or(1), 0, 1000000);
      labels[i] = item->before + list_number(number, item->kind) + item->after;
    }
    // Set for a null or a bullet too, so either one between two numbered items starts the count
    // afresh.
    before = item;
  }
  return labels;
}

std::size_t put_list_labels(TextFlow& flow, const std::vector<std::optional<ListItem>>& items,
                            const std::function<bool(char32_t)>& drawable) {
  // An empty paragraph shows no label, and the count passes it by.
  std::vector<const ListItem*> listed;
  std::vector<std::size_t> paragraphs;
  for (std::size_t i = 0; i < flow.paragraphs.size() && i < items.size(); ++i) {
    // A paragraph without an item is left out rather than listed as null, so plain text between
    // two numbered items does not break their count. The text test also makes sure there is a
    // first run to take the style from below.
    if (!items[i] || flow.paragraphs[i].list || !shows_text(flow.paragraphs[i])) continue;
    listed.push_back(&*items[i]);
    paragraphs.push_back(i);
  }
  const std::vector<std::string> labels = list_labels(listed);
  std::size_t put = 0;
  for (std::size_t k = 0; k < paragraphs.size(); ++k) {
    if (labels[k].empty()) continue;
    Paragraph& paragraph = flow.paragraphs[paragraphs[k]];
    const ListItem& item = *listed[k];
    std::string shown = labels[k];
    if (drawable && item.kind == ListItem::Kind::bullet) {
      bool drawn = true;
      // The decoding must stand before `&& drawn`: it moves `at` on, and skipping it after one
      // undrawable character would leave the loop without an end.
      for (std::size_t at = 0; at < shown.size();) drawn = drawable(tarvoke::decode_utf8(shown, at)) && drawn;
      if (!drawn) shown = "\u2022";
    }
    TextRun label{paragraph.runs.front().style, shown + "\t"};
    label.style.letter_outline.reset();
    if (!item.font_name.empty()) label.style.font_name = item.font_name;
    if (item.size_points) label.style.size_points = item.size_points;
    paragraph.runs.insert(paragraph.runs.begin(), std::move(label));
    ParagraphStyle& style = paragraph.style;
    if (style.first_line_indent < 0 && style.margin_left > 0) {
      // From where the first line starts: at the margin, or where the box lets it.
      const double hang = std::min(-style.first_line_indent, style.margin_left);
      // Inserting before the first stop at or past the hang keeps ordered stops in order, and a
      // stop already there is not doubled. An indent of -18 with a margin of 36 gives a stop at
      // 18; with a margin of 10, at 10.
      const auto later =
          std::find_if(style.tabs.begin(), style.tabs.end(), [&](const TabStop& tab) { return tab.position >= hang; });
      if (later == style.tabs.end() || later->position != hang)
        style.tabs.insert(later, TabStop{hang, TabStop::Kind::left});
    }
    paragraph.list = item;
    ++put;
  }
  return put;
}

}  // namespace pubserver
