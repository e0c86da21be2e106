#pragma once
// The text of one text box or table cell, whole: layout needs the whole box (vertical
// alignment, overflow).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rgb.h"

namespace pubserver {

// Publisher 2010's text outline: letters filled with the text's colour and outlined in their
// own. Publisher exports such letters as shapes, so they are not text in its PDF.
struct LetterOutline {
  Rgb colour;
  double width = 0;  // points
  bool operator==(const LetterOutline&) const = default;
};

struct SpanStyle {
  std::string font_name;             // as the document names it; empty for the default
  bool font_embedded = false;        // the document carries that font (read/library_parse/embedded_fonts.h)
  std::optional<double> size_points;  // missing in some Publisher 97 text
  bool bold = false;
  bool italic = false;
  // Pango draws the first four; dotted and dashed lines are drawn by draw_text.
  enum class Underline { none, single, double_line, wave, dotted, dashed };
  Underline underline = Underline::none;
  bool outline = false;  // hollow letters: only their outline in the text's colour
  std::optional<LetterOutline> letter_outline;
  bool shadow = false;
  enum class Relief { none, embossed, engraved };
  Relief relief = Relief::none;
  bool strikethrough = false;
  bool small_caps = false;
  enum class Transform { none, uppercase, lowercase, capitalize };
  Transform transform = Transform::none;
  Rgb colour;
  std::optional<Rgb> highlight;
  double rise = 0;           // fraction of the font size; positive raises (superscript)
  double size_factor = 1;    // super- and subscripts are smaller
  double letter_spacing = 0;  // points
  std::string language;      // "en-GB"
};

struct TabStop {
  double position = 0;  // points from the paragraph's left margin
  enum class Kind { left, right, centre, decimal };
  Kind kind = Kind::left;
};

struct ParagraphStyle {
  enum class Align { left, centre, right, justify };
  Align align = Align::left;
  double margin_left = 0;  // points
  double margin_right = 0;
  double space_before = 0;
  double space_after = 0;
  double first_line_indent = 0;
  std::optional<double> line_height_factor;  // 1.0 is single spacing
  std::optional<double> line_height_points;  // an exact line pitch
  std::vector<TabStop> tabs;
};

struct TextRun {
  SpanStyle style;
  std::string text;  // clean UTF-8
};

// A paragraph set as an item of a list, as its properties say: a bullet, or a number of its
// list in one of the forms below. Its label (list_labels.h) starts the paragraph's first line,
// in the label's own font and size where the list names them, and a tab takes the text on to
// the paragraph's margin: with a negative first-line indent, the label hangs in front of it.
struct ListItem {
  enum class Kind { bullet, arabic, arabic_two_digits, upper_roman, lower_roman, upper_letter, lower_letter };
  Kind kind = Kind::bullet;
  std::string bullet;  // UTF-8, as drawn: a symbol font's code already as its Unicode character
  // What comes before and after the number: "1." is {"", "."}, "(1)" is {"(", ")"}.
  std::string before;
  std::string after;
  std::optional<int> restart;  // the number this item takes, the count going on from it
  std::string font_name;       // the label's font; empty: the text's
  std::optional<double> size_points;  // the label's size; nothing: the text's
  bool operator==(const ListItem&) const = default;
};

struct Paragraph {
  ParagraphStyle style;
  std::vector<TextRun> runs;
  // The style of the paragraph's first span, which sets the height of an empty paragraph.
  std::optional<SpanStyle> first_span;
  // Set once its label is in `runs`: the label and its tab are its first run.
  std::optional<ListItem> list = std::nullopt;
};

// A place in a flow: a paragraph and a byte offset into the text of its runs.
struct TextPosition {
  size_t paragraph = 0;
  size_t byte = 0;
  bool operator==(const TextPosition&) const = default;
};

// A link over a stretch of a flow's text, within one paragraph: its address as the file holds it.
struct TextLink {
  TextPosition start;
  TextPosition end;
  std::string uri;
  bool operator==(const TextLink&) const = default;
};

struct TextFlow {
  std::vector<Paragraph> paragraphs;
  std::vector<TextLink> links;  // in the text's order

  // Appends to the last run when its style is the one given, so Pango sees long runs.
  void append(const SpanStyle& style, std::string_view clean_text);
  bool empty() const;
  // The text from `start` on. A paragraph cut in two continues without its first-line indent
  // and its space before, as text that runs on into the next box does.
  TextFlow tail_from(TextPosition start) const;
};

}  // namespace pubserver
