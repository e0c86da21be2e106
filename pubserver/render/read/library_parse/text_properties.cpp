/*
 * Translates librevenge property lists into span and paragraph styles, one key at a time. Lengths
 * arrive in points and numeric values are bounded before they are stored. A missing key reads as
 * empty text or no value, which leaves a flag off or falls back to a neutral setting. Only a few
 * keys depend on one another: the underline's type and style, the language and country, and the
 * two words of a text position.
 */
#include "text_properties.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "properties.h"

namespace pubserver {

namespace {

// Reads "33% 58%", "super 58%", "sub", "-33% 100%": the raise as a fraction of the font
// size and the relative size of the raised text.
void read_text_position(const std::string& value, SpanStyle& style) {
  std::istringstream words(value);
  std::string raise_word;
  std::string size_word;
  words >> raise_word >> size_word;
  // Without a first word, both the rise and the size factor keep what the style already holds.
  if (raise_word.empty()) return;
  double rise = 0;
  if (raise_word == "super") {
    rise = 0.33;
  } else if (raise_word == "sub") {
    rise = -0.33;
  } else {
    // strtod stops at the percent sign, so "-33%" gives -0.33; a word that is not a number gives
    // 0, meaning no raise.
    rise = std::strtod(raise_word.c_str(), nullptr) / 100.0;
  }
  // "super" alone therefore means a rise of 0.33 at 0.58 of the font size.
  double size = size_word.empty() ? 0.58 : std::strtod(size_word.c_str(), nullptr) / 100.0;
  if (!std::isfinite(rise) || !std::isfinite(size)) return;
  // Text left on the baseline keeps its full size: "0% 58%" ends with a factor of 1, not 0.58.
  if (rise == 0) size = 1;
  style.rise = std::clamp(rise, -1.0, 1.0);
  style.size_factor = std::clamp(size, 0.1, 1.0);
}

// Numeric weights count as bold from 600, so "700" is and "400" is not. Words such as "normal",
// and empty text, convert to 0 and are not bold.
bool is_bold(const std::string& weight) {
  if (weight == "bold" || weight == "bolder") return true;
  const long numeric = std::strtol(weight.c_str(), nullptr, 10);
  return numeric >= 600;
}

}  // namespace

SpanStyle read_span_style(const librevenge::RVNGPropertyList& list) {
  SpanStyle style;
  style.font_name = text(list, "style:font-name");
  // A missing, zero or negative size leaves the style's own default in place.
  if (const auto size = length_points(list, "fo:font-size"); size && *size > 0) {
    style.size_points = std::min(*size, 1600.0);
  }
  style.bold = is_bold(text(list, "fo:font-weight"));
  const std::string font_style = text(list, "fo:font-style");
  style.italic = font_style == "italic" || font_style == "oblique";
  const std::string underline_type = text(list, "style:text-underline-type");
  const std::string underline_style = text(list, "style:text-underline-style");
  // The style key alone switches the underline on; the type can veto it with "none" or double it.
  // A pattern is tested before the doubling, so "dash" with type "double" gives a dashed line, and
  // "solid" with "double" gives two lines.
  if (!underline_style.empty() && underline_style != "none" && underline_type != "none") {
    if (underline_style == "wave") {
      style.underline = SpanStyle::Underline::wave;
    } else if (underline_style == "dotted") {
      style.underline = SpanStyle::Underline::dotted;
    } else if (underline_style == "dash" || underline_style == "long-dash" || underline_style == "dot-dash" ||
               underline_style == "dot-dot-dash") {
      style.underline = SpanStyle::Underline::dashed;
    } else if (underline_type == "double") {
      style.underline = SpanStyle::Underline::double_line;
    } else {
      style.underline = SpanStyle::Underline::single;
    }
  }
  style.outline = text(list, "style:text-outline") == "true";
  const std::string shadow = text(list, "fo:text-shadow");
  style.shadow = !shadow.empty() && shadow != "none";
  const std::string relief = text(list, "style:font-relief");
  if (relief == "embossed") style.relief = SpanStyle::Relief::embossed;
  if (relief == "engraved") style.relief = SpanStyle::Relief::engraved;
  const std::string strike_style = text(list, "style:text-line-through-style");
  style.strikethrough = !strike_style.empty() && strike_style != "none";
  style.small_caps = text(list, "fo:font-variant") == "small-caps";
  const std::string transform = text(list, "fo:text-transform");
  if (transform == "uppercase") style.transform = SpanStyle::Transform::uppercase;
  if (transform == "lowercase") style.transform = SpanStyle::Transform::lowercase;
  if (transform == "capitalize") style.transform = SpanStyle::Transform::capitalize;
  style.colour = colour(list, "fo:color").value_or(Rgb{0, 0, 0});
  const std::string background = text(list, "fo:background-color");
  // A missing or malformed background also gets here, and parse_colour then returns nothing, so
  // there is no highlight.
  if (background != "transparent") style.highlight = parse_colour(background);
  read_text_position(text(list, "style:text-position"), style);
  style.letter_spacing = std::clamp(length_points_or(list, "fo:letter-spacing", 0), -100.0, 100.0);
  const std::string language = text(list, "fo:language");
  const std::string country = text(list, "fo:country");
  // "en" with "US" becomes "en-US"; without a country the language stands alone.
  if (!language.empty() && language != "none") style.language = country.empty() ? language : language + "-" + country;
  return style;
}

ParagraphStyle read_paragraph_style(const librevenge::RVNGPropertyList& list) {
  ParagraphStyle style;
  const std::string align = text(list, "fo:text-align");
  if (align == "center") style.align = ParagraphStyle::Align::centre;
  if (align == "end" || align == "right") style.align = ParagraphStyle::Align::right;
  if (align == "justify" || align == "full") style.align = ParagraphStyle::Align::justify;
  // Bounded so that a damaged value cannot push text kilometres away or make layout crawl.
  auto bounded = [&](const char* name) { return std::clamp(length_points_or(list, name, 0), -2000.0, 2000.0); };
  style.margin_left = bounded("fo:margin-left");
  style.margin_right = bounded("fo:margin-right");
  // Spacing above and below is floored at zero, unlike the side margins and the first-line indent,
  // which may be negative, as a hanging indent needs.
  style.space_before = std::max(0.0, bounded("fo:margin-top"));
  style.space_after = std::max(0.0, bounded("fo:margin-bottom"));
  style.first_line_indent = bounded("fo:text-indent");
  if (const librevenge::RVNGProperty* line_height = list["fo:line-height"]) {
    const double value = line_height->getDouble();
    if (std::isfinite(value) && value > 0) {
      // Bare numbers have to be caught before length_points, which takes them for inches: 1.2 is a
      // factor of 1.2 here, not 86.4 points. A percentage is already a fraction, so "120%" gives
      // the same factor.
      if (line_height->getUnit() == librevenge::RVNG_PERCENT || line_height->getUnit() == librevenge::RVNG_GENERIC) {
        style.line_height_factor = std::clamp(value, 0.1, 10.0);
      } else if (const auto points = length_points(list, "fo:line-height")) {
        style.line_height_points = std::clamp(*points, 0.5, 2000.0);
      }
    }
  }
  if (const librevenge::RVNGPropertyListVector* tabs = list.child("librevenge:tab-stops")) {
    // The limit counts entries looked at, so skipped stops use up part of the 64.
    for (unsigned long i = 0; i < tabs->count() && i < 64; ++i) {
      const auto position = length_points((*tabs)[i], "style:position");
      if (!position || *position < 0 || *position > 5000) continue;
      // A missing or unknown type leaves the stop left-aligned.
      TabStop stop{*position, TabStop::Kind::left};
      const std::string kind = text((*tabs)[i], "style:type");
      if (kind == "right") stop.kind = TabStop::Kind::right;
      if (kind == "center") stop.kind = TabStop::Kind::centre;
      if (kind == "char") stop.kind = TabStop::Kind::decimal;
      style.tabs.push_back(stop);
    }
    // Stops are ordered by position whatever their order in the list; those sharing a position are
    // all kept, in no guaranteed order.
    std::sort(style.tabs.begin(), style.tabs.end(),
              [](const TabStop& a, const TabStop& b) { return a.position < b.position; });
  }
  return style;
}

}  // namespace pubserver
