/*
 * Builds a flow of paragraphs up and copies its tail from a given position. append adds to the
 * last paragraph, joining text to the last run where the styles are equal. tail_from leaves the
 * flow itself unchanged and shifts the links to fit the copy.
 */
#include "text_flow.h"

#include <algorithm>

namespace pubserver {

namespace {

// A field not compared here is lost when append joins two runs, as the later text takes the
// earlier run's style.
bool same_style(const SpanStyle& a, const SpanStyle& b) {
  return a.font_name == b.font_name && a.size_points == b.size_points && a.bold == b.bold && a.italic == b.italic &&
         a.underline == b.underline && a.outline == b.outline && a.letter_outline == b.letter_outline && a.shadow == b.shadow && a.relief == b.relief &&
         a.strikethrough == b.strikethrough && a.small_caps == b.small_caps &&
         a.transform == b.transform && a.colour == b.colour && a.highlight == b.highlight && a.rise == b.rise &&
         a.size_factor == b.size_factor && a.letter_spacing == b.letter_spacing && a.language == b.language;
}

}  // namespace

void TextFlow::append(const SpanStyle& style, std::string_view clean_text) {
  if (clean_text.empty()) return;
  if (paragraphs.empty()) paragraphs.emplace_back();
  std::vector<TextRun>& runs = paragraphs.back().runs;
  if (!runs.empty() && same_style(runs.back().style, style)) {
    runs.back().text.append(clean_text);
  } else {
    runs.push_back({style, std::string(clean_text)});
  }
}

bool TextFlow::empty() const {
  return std::all_of(paragraphs.begin(), paragraphs.end(), [](const Paragraph& p) { return p.runs.empty(); });
}

TextFlow TextFlow::tail_from(TextPosition start) const {
  TextFlow tail;
  for (size_t i = start.paragraph; i < paragraphs.size(); ++i) {
    tail.paragraphs.push_back(paragraphs[i]);
    if (i != start.paragraph || start.byte == 0) continue;
    Paragraph& cut = tail.paragraphs.back();
    // The cut paragraph goes on from its middle, so it starts without the indent and space of a
    // new one.
    cut.style.first_line_indent = 0;
    cut.style.space_before = 0;
    size_t skip = start.byte;
    auto run = cut.runs.begin();
    // With runs of 5 and 8 bytes and a cut at 7, the first run is passed, leaving skip at 2, and
    // the second loses 2 bytes. A run ending exactly at the cut is dropped whole.
    for (; run != cut.runs.end() && skip >= run->text.size(); ++run) skip -= run->text.size();
    if (run != cut.runs.end()) run->text.erase(0, skip);
    cut.runs.erase(cut.runs.begin(), run);
  }
  // The links of the tail, what lies before `start` cut off.
  for (const TextLink& link : links) {
    if (link.end.paragraph < start.paragraph) continue;
    if (link.end.paragraph == start.paragraph && link.end.byte <= start.byte) continue;
    TextLink moved = link;
    // The paragraph index is lowered last, since both tests need the old one. With start at
    // paragraph 2, byte 10, a link from (1, 4) to (2, 15) becomes (0, 0) to (0, 5).
    for (TextPosition* place : {&moved.start, &moved.end}) {
      if (place->paragraph < start.paragraph) *place = start;
      if (place->paragraph == start.paragraph) place->byte = place->byte > start.byte ? place->byte - start.byte : 0;
      place->paragraph -= start.paragraph;
    }
    tail.links.push_back(std::move(moved));
  }
  return tail;
}

}  // namespace pubserver
