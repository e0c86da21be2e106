#include "text_layout.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "common/ascii.h"
#include "render/fonts/font_config.h"
#include "font_substitution.h"
#include "hyphenation.h"

namespace pubserver {

namespace {

constexpr double default_tab_points = 36.0;  // Publisher's half inch
constexpr int max_tab_stops = 200;

struct AttrListRelease {
  void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
struct FontDescriptionRelease {
  void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
struct LayoutIterRelease {
  void operator()(PangoLayoutIter* iter) const { pango_layout_iter_free(iter); }
};
struct TabArrayRelease {
  void operator()(PangoTabArray* tabs) const { pango_tab_array_free(tabs); }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionRelease>;

int pango_units(double points) {
  return static_cast<int>(std::lround(std::clamp(points, -1.0e6, 1.0e6) * PANGO_SCALE));
}

guint16 channel(double value) { return static_cast<guint16>(std::lround(std::clamp(value, 0.0, 1.0) * 65535)); }

FontDescriptionPtr font_description(const SpanStyle& style) {
  const std::string family = font_family(style.font_name.empty() ? "Times New Roman" : style.font_name);
  // A font the document carries comes first; the installed faces still draw what it lacks.
  const std::string families = style.font_embedded ? style.font_name + "," + family : family;
  FontDescriptionPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(), families.c_str());
  pango_font_description_set_absolute_size(description.get(), std::max(0.5, font_points(style)) * PANGO_SCALE);
  pango_font_description_set_weight(description.get(), style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description.get(), style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return description;
}

// Whether the face drawn has the vertical metrics of the font the document names: the font
// itself, or the metric twin of one of Publisher's commonest faces. Another face's metrics
// say nothing of the named font's. Courier New's twin is left out: its typographic lines
// would be 0.8 of its size, and no Publisher output shows what Publisher does with them.
bool has_named_fonts_metrics(std::string_view named, std::string_view drawn) {
  static constexpr std::pair<std::string_view, std::string_view> twins[] = {
      {"Calibri", "Carlito"},
      {"Cambria", "Caladea"},
      {"Arial", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
  };
  const auto same = [](std::string_view a, std::string_view b) { return tarvoke::equal_ignoring_ascii_case(a, b); };
  if (same(named, drawn)) return true;
  return std::any_of(std::begin(twins), std::end(twins),
                     [&](const auto& twin) { return same(named, twin.first) && same(drawn, twin.second); });
}

// The typographic lines, in ems, of fonts Publisher documents name that no installed face
// shares metrics with, as read from the fonts Publisher embedded in PDFs it exported: a
// poster's 20-point Verdana is set 21.4 points apart there, where the lines of the face drawn
// for it, DejaVu Sans, are 23.3 points apart.
std::optional<double> known_typographic_line(std::string_view named) {
  static constexpr std::pair<std::string_view, double> lines[] = {
      {"Verdana", (1566.0 + 423 + 202) / 2048},
      {"Corbel", (1523.0 + 525 + 425) / 2048},
  };
  for (const auto& [font, line] : lines) {
    if (tarvoke::equal_ignoring_ascii_case(named, font)) return line;
  }
  return std::nullopt;
}

// A face's typographic metrics in ems, as its OS/2 table gives them (the descender
// negative).
struct TypographicMetrics {
  double ascender = 0;
  double descender = 0;
  double line_gap = 0;
  double line() const { return ascender - descender + line_gap; }
};

std::optional<TypographicMetrics> typographic_metrics(hb_face_t* face) {
  constexpr std::size_t ascender_at = 68;  // then the descender and the line gap, 16 bits each
  std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)> table(hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2')),
                                                              &hb_blob_destroy);
  unsigned int length = 0;
  const char* data = hb_blob_get_data(table.get(), &length);
  const unsigned int units_per_em = hb_face_get_upem(face);
  if (!data || length < ascender_at + 6 || units_per_em == 0) return std::nullopt;
  const auto at = [&](std::size_t offset) {
    const int16_t value =
        static_cast<int16_t>((static_cast<unsigned char>(data[offset]) << 8) | static_cast<unsigned char>(data[offset + 1]));
    return static_cast<double>(value) / units_per_em;
  };
  return TypographicMetrics{at(ascender_at), at(ascender_at + 2), at(ascender_at + 4)};
}

// How Publisher sets a single line of a span, against Pango. Publisher sets lines the font's
// typographic ascender, descender and line gap apart; Pango sets them its ascender and
// descender apart, which leave out any line gap: Calibri's single lines are 1.22 of its size
// in Publisher and 1.0 in Pango, Times New Roman's 1.06 and 1.11.
struct PublisherLine {
  double ratio = 1;  // Publisher's line over Pango's
  // Where the baseline stands, in ems below the line's top, in Publisher and in Pango at a
  // line spacing of 1, when the face drawn has the named font's own metrics.
  double publisher_baseline = 0;
  double pango_baseline = 0;
  double pango_line = 0;
  // How far below Pango's Publisher sets the baseline of a line spaced `factor` lines apart,
  // in ems. Publisher sets the letters under the face's line gap, at the top of the line, and
  // the rest of a wider spacing below them; Pango shares out above and below the letters
  // whatever it adds to a line. Calibri's 100-point title at single spacing stands 11 points
  // lower in Publisher's own PDFs, 28-point Times New Roman spaced 1.19 lines 3.5 points higher.
  double baseline_drop(double factor) const {
    if (pango_line <= 0) return 0;
    const double added = factor * ratio * pango_line - pango_line;
    return publisher_baseline - (pango_baseline + added / 2);
  }
};

PublisherLine publisher_line(PangoContext* context, const SpanStyle& span) {
  const FontDescriptionPtr description = font_description(span);
  // The font of the span's own language, as its text is laid out with: the fonts of one
  // description and language are sorted once, and asked again of the font map's cache.
  PangoLanguage* language =
      span.language.empty() ? pango_context_get_language(context) : pango_language_from_string(span.language.c_str());
  std::unique_ptr<PangoFontset, GObjectRelease> fonts(pango_context_load_fontset(context, description.get(), language));
  if (!fonts) return {};
  std::unique_ptr<PangoFont, GObjectRelease> font(pango_fontset_get_font(fonts.get(), ' '));
  if (!font) return {};
  const FontDescriptionPtr drawn(pango_font_describe(font.get()));
  const char* drawn_family = drawn ? pango_font_description_get_family(drawn.get()) : nullptr;
  const std::string named = font_family(span.font_name.empty() ? "Times New Roman" : span.font_name);
  if (!drawn_family) return {};
  const bool own_metrics = has_named_fonts_metrics(named, drawn_family);
  const std::optional<double> known_line = own_metrics ? std::nullopt : known_typographic_line(named);
  if (!own_metrics && !known_line) return {};
  hb_font_t* shaper = pango_font_get_hb_font(font.get());
  if (!shaper) return {};
  hb_font_extents_t extents{};
  int x_scale = 0;
  int y_scale = 0;
  hb_font_get_scale(shaper, &x_scale, &y_scale);
  const auto metrics = own_metrics ? typographic_metrics(hb_font_get_face(shaper)) : std::nullopt;
  const std::optional<double> typographic = metrics ? std::optional<double>(metrics->line()) : known_line;
  if (!hb_font_get_h_extents(shaper, &extents) || y_scale <= 0 || !typographic) return {};
  const double pango_ascender = static_cast<double>(extents.ascender) / y_scale;
  const double pango_line = (static_cast<double>(extents.ascender) - extents.descender) / y_scale;
  if (!(pango_line > 0)) return {};
  // A face whose table is far off its outlines (some symbol fonts) keeps Pango's lines.
  const double ratio = *typographic / pango_line;
  if (!(ratio >= 0.8 && ratio <= 1.6)) return {};
  PublisherLine line{ratio};
  // Only a face of the named font's own metrics says where that font's letters stand.
  if (metrics) {
    const TypographicMetrics own = *metrics;
    line.publisher_baseline = own.line_gap + own.ascender;
    line.pango_baseline = pango_ascender;
    line.pango_line = pango_line;
  }
  return line;
}

double publisher_line_ratio(PangoContext* context, const SpanStyle& span) { return publisher_line(context, span).ratio; }

void add(PangoAttrList* list, PangoAttribute* attribute, size_t start, size_t end) {
  attribute->start_index = static_cast<guint>(start);
  attribute->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, attribute);
}

void add_run_attributes(PangoAttrList* list, const SpanStyle& style, size_t start, size_t end) {
  add(list, pango_attr_font_desc_new(font_description(style).get()), start, end);
  add(list, pango_attr_foreground_new(channel(style.colour.red), channel(style.colour.green), channel(style.colour.blue)),
      start, end);
  if (style.highlight) {
    add(list, pango_attr_background_new(channel(style.highlight->red), channel(style.highlight->green),
                                        channel(style.highlight->blue)),
        start, end);
  }
  switch (style.underline) {
    case SpanStyle::Underline::none: break;
    case SpanStyle::Underline::single: add(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end); break;
    case SpanStyle::Underline::double_line: add(list, pango_attr_underline_new(PANGO_UNDERLINE_DOUBLE), start, end); break;
    case SpanStyle::Underline::wave: add(list, pango_attr_underline_new(PANGO_UNDERLINE_ERROR), start, end); break;
    case SpanStyle::Underline::dotted:
    case SpanStyle::Underline::dashed: break;
  }
  // Hollow letters: Pango still places and writes the glyphs, so the PDF keeps the text for
  // search and copying, but all but invisibly; draw_text strokes their outlines. cairo drops
  // drawing at an alpha of 255/65535 or less, text and all.
  if (style.outline) add(list, pango_attr_foreground_alpha_new(0x0101), start, end);
  // Outlined letters are shapes in Publisher's PDF, not text: Pango places them, cairo drops
  // them whole, and draw_text fills and strokes their outlines.
  if (style.letter_outline) add(list, pango_attr_foreground_alpha_new(1), start, end);
  if (style.strikethrough) add(list, pango_attr_strikethrough_new(TRUE), start, end);
  if (style.small_caps) add(list, pango_attr_variant_new(PANGO_VARIANT_SMALL_CAPS), start, end);
  switch (style.transform) {
    case SpanStyle::Transform::none:
      if (capitals_only(style.font_name)) add(list, pango_attr_text_transform_new(PANGO_TEXT_TRANSFORM_UPPERCASE), start, end);
      break;
    case SpanStyle::Transform::uppercase: add(list, pango_attr_text_transform_new(PANGO_TEXT_TRANSFORM_UPPERCASE), start, end); break;
    case SpanStyle::Transform::lowercase: add(list, pango_attr_text_transform_new(PANGO_TEXT_TRANSFORM_LOWERCASE), start, end); break;
    case SpanStyle::Transform::capitalize: add(list, pango_attr_text_transform_new(PANGO_TEXT_TRANSFORM_CAPITALIZE), start, end); break;
  }
  if (style.rise != 0) {
    // The raise is a fraction of the surrounding text's size, not of the smaller raised text.
    add(list, pango_attr_rise_new(pango_units(style.rise * style.size_points.value_or(default_font_points))), start, end);
  }
  if (style.letter_spacing != 0) add(list, pango_attr_letter_spacing_new(pango_units(style.letter_spacing)), start, end);
  if (!style.language.empty()) {
    add(list, pango_attr_language_new(pango_language_from_string(style.language.c_str())), start, end);
  }
}

PangoTabArray* make_tabs(const ParagraphStyle& style, double width) {
  std::vector<TabStop> stops = style.tabs;
  double next = stops.empty() ? default_tab_points : (std::floor(stops.back().position / default_tab_points) + 1) * default_tab_points;
  while (static_cast<int>(stops.size()) < max_tab_stops && next < width + default_tab_points) {
    stops.push_back({next, TabStop::Kind::left});
    next += default_tab_points;
  }
  PangoTabArray* tabs = pango_tab_array_new(static_cast<gint>(stops.size()), FALSE);
  for (size_t i = 0; i < stops.size(); ++i) {
    PangoTabAlign align = PANGO_TAB_LEFT;
    if (stops[i].kind == TabStop::Kind::right) align = PANGO_TAB_RIGHT;
    if (stops[i].kind == TabStop::Kind::centre) align = PANGO_TAB_CENTER;
    if (stops[i].kind == TabStop::Kind::decimal) align = PANGO_TAB_DECIMAL;
    pango_tab_array_set_tab(tabs, static_cast<gint>(i), align, pango_units(stops[i].position));
  }
  return tabs;
}

// Where a paragraph's lines start. A negative first-line indent is a hanging indent: the
// first line starts that far left of the margin and the others at the margin.
struct Indents {
  double left = 0;    // where the layout starts, from the box's left edge
  double indent = 0;  // Pango's indent: a negative one hangs every line but the first
};

Indents paragraph_indents(const ParagraphStyle& style) {
  if (style.first_line_indent >= 0) return {style.margin_left, style.first_line_indent};
  const double left = std::max(0.0, style.margin_left + style.first_line_indent);
  return {left, left - style.margin_left};
}

// U+2028, which a paragraph's own end mark (a carriage return) became in the text.
constexpr std::string_view line_break = "\u2028";

LayoutPtr lay_out_paragraph(PangoContext* context, const Paragraph& paragraph, double width, double indent) {
  LayoutPtr layout(pango_layout_new(context));
  const ParagraphStyle& style = paragraph.style;
  std::string text;
  std::unique_ptr<PangoAttrList, AttrListRelease> attributes(pango_attr_list_new());
  for (const TextRun& run : paragraph.runs) {
    const size_t start = text.size();
    text += run.text;
    add_run_attributes(attributes.get(), run.style, start, text.size());
  }
  // A line break at the very end is the paragraph's own end: left in, it would make the
  // paragraph's real last line a line Pango justifies.
  if (text.size() >= line_break.size() && text.compare(text.size() - line_break.size(), line_break.size(), line_break) == 0) {
    text.resize(text.size() - line_break.size());
  }
  // Publisher centres and right-aligns a paragraph's last line by its text, not by the spaces
  // it ends with; Pango counts them. A paragraph of spaces alone keeps them: they set its
  // height.
  if (style.align == ParagraphStyle::Align::centre || style.align == ParagraphStyle::Align::right) {
    const size_t last = text.find_last_not_of(' ');
    if (last != std::string::npos) text.resize(last + 1);
  }
  // A word too long for its line is broken where it must be, without a hyphen the document
  // does not have; a word broken at a soft hyphen shows one.
  add(attributes.get(), pango_attr_insert_hyphens_new(FALSE), 0, text.size());
  for (size_t at = text.find(soft_hyphen); at != std::string::npos; at = text.find(soft_hyphen, at + 1)) {
    add(attributes.get(), pango_attr_insert_hyphens_new(TRUE), at, std::min(text.size(), at + soft_hyphen.size() + 1));
  }
  const SpanStyle base = paragraph.first_span.value_or(paragraph.runs.empty() ? SpanStyle{} : paragraph.runs.front().style);
  pango_layout_set_font_description(layout.get(), font_description(base).get());
  // The paragraph's own spacing reaches past its text: Pango sets a line that holds no text
  // (an empty paragraph) by the attributes that cover the text's end, none of a text's own.
  const size_t paragraph_end = PANGO_ATTR_INDEX_TO_TEXT_END;
  if (style.line_height_points) {
    add(attributes.get(), pango_attr_line_height_new_absolute(pango_units(*style.line_height_points)), 0, paragraph_end);
  } else {
    // Each run's lines as Publisher spaces its face; the paragraph's own face spaces a line
    // that holds no text.
    const double factor = style.line_height_factor.value_or(1.0);
    const auto spaced = [&](const SpanStyle& span, size_t start, size_t end) {
      const double line = factor * publisher_line_ratio(context, span);
      if (line != 1.0) add(attributes.get(), pango_attr_line_height_new(line), start, end);
    };
    spaced(base, 0, paragraph_end);
    size_t start = 0;
    for (const TextRun& run : paragraph.runs) {
      const size_t end = std::min(text.size(), start + run.text.size());
      if (end > start) spaced(run.style, start, end);
      start += run.text.size();
    }
  }
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  pango_layout_set_attributes(layout.get(), attributes.get());
  pango_layout_set_width(layout.get(), pango_units(std::max(1.0, width)));
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  pango_layout_set_indent(layout.get(), pango_units(indent));
  switch (style.align) {
    case ParagraphStyle::Align::left: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT); break;
    case ParagraphStyle::Align::centre: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER); break;
    case ParagraphStyle::Align::right: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT); break;
    case ParagraphStyle::Align::justify:
      pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
      pango_layout_set_justify(layout.get(), TRUE);
      break;
  }
  std::unique_ptr<PangoTabArray, TabArrayRelease> tabs(make_tabs(style, width));
  pango_layout_set_tabs(layout.get(), tabs.get());
  return layout;
}

// Publisher's hyphenation zone: a word is broken only where carrying it whole to the next line
// would leave more than this empty at the end of the line before (a quarter inch, its default).
constexpr double hyphenation_zone = 18;
// A paragraph longer than this, or one asking for more breaks, is laid out as it comes: each
// word tried lays the paragraph out once more, and a taken break once more again.
constexpr size_t most_hyphenated_bytes = size_t{16} << 10;
constexpr int most_hyphenation_tries = 100;

// How long the paragraph's text is, its runs' one after another, in bytes.
size_t text_bytes(const Paragraph& paragraph) {
  size_t bytes = 0;
  for (const TextRun& run : paragraph.runs) bytes += run.text.size();
  return bytes;
}

// Whether a paragraph holds no text but spaces and line breaks.
bool shows_nothing(const Paragraph& paragraph) {
  for (const TextRun& run : paragraph.runs) {
    for (std::size_t at = 0; at < run.text.size();) {
      if (run.text[at] == ' ' || run.text[at] == '\t') {
        ++at;
      } else if (run.text.compare(at, line_break.size(), line_break) == 0) {
        at += line_break.size();
      } else {
        return false;
      }
    }
  }
  return true;
}

// The run that holds byte `at` of the paragraph's text, and the byte within it.
std::pair<TextRun*, size_t> run_at(Paragraph& paragraph, size_t at) {
  for (TextRun& run : paragraph.runs) {
    if (at < run.text.size()) return {&run, at};
    at -= run.text.size();
  }
  return {nullptr, 0};
}

bool is_word_character(gunichar c) { return g_unichar_isalpha(c) || g_unichar_ismark(c); }

// Bytes `from` to `to` of the paragraph's text, as a paragraph of their own in its style.
Paragraph slice(const Paragraph& paragraph, size_t from, size_t to) {
  Paragraph part = paragraph;
  part.runs.clear();
  if (!part.first_span && !paragraph.runs.empty()) part.first_span = paragraph.runs.front().style;
  size_t start = 0;
  for (const TextRun& run : paragraph.runs) {
    const size_t end = start + run.text.size();
    if (end > from && start < to) {
      TextRun piece = run;
      const size_t first = std::max(from, start) - start;
      piece.text = run.text.substr(first, std::min(to, end) - start - first);
      part.runs.push_back(std::move(piece));
    }
    start = end;
  }
  return part;
}

}  // namespace

HyphenatedParagraph hyphenate(PangoContext* context, const Paragraph& paragraph, double width, double indent,
                              PangoLayout* laid_out, size_t* budget) {
  HyphenatedParagraph out{paragraph, {}, nullptr};
  const size_t bytes = text_bytes(paragraph);
  // Each layout is paid for out of the budget, by its bytes; none is made past it.
  const auto unjustified_at = [&](const Paragraph& p, size_t paid, double first_indent) -> LayoutPtr {
    if (budget) {
      if (*budget < paid) return nullptr;
      *budget -= paid;
    }
    LayoutPtr layout = lay_out_paragraph(context, p, width, first_indent);
    pango_layout_set_justify(layout.get(), FALSE);
    return layout;
  };
  const auto unjustified = [&](const Paragraph& p) { return unjustified_at(p, bytes, indent); };
  // A paragraph of one line breaks nowhere; most headings and labels are such.
  if (laid_out && pango_layout_get_line_count(laid_out) <= 1) return out;
  if (bytes > most_hyphenated_bytes) return out;
  // The paragraph as laid out already serves where justification has not spread its lines.
  const bool reusable = laid_out && !pango_layout_get_justify(laid_out);
  LayoutPtr owned = reusable ? nullptr : unjustified(out.paragraph);
  if (!reusable && !owned) return out;
  PangoLayout* layout = reusable ? laid_out : owned.get();
  int line_index = 0;
  for (int tries = 0; tries < most_hyphenation_tries && line_index + 1 < pango_layout_get_line_count(layout); ++line_index) {
    const std::string_view text(pango_layout_get_text(layout));
    const PangoLayoutLine* line = pango_layout_get_line_readonly(layout, line_index);
    const PangoLayoutLine* next = pango_layout_get_line_readonly(layout, line_index + 1);
    const size_t start = static_cast<size_t>(std::max(0, next->start_index));
    // Only a line that wraps at a space: not one a line break or a hyphen ends.
    if (start == 0 || start >= text.size() || text[start - 1] != ' ') continue;
    PangoRectangle logical;
    pango_layout_line_get_extents(const_cast<PangoLayoutLine*>(line), nullptr, &logical);
    const double line_indent = line_index == 0 ? std::max(indent, 0.0) : std::max(-indent, 0.0);
    if (width - line_indent - static_cast<double>(logical.width) / PANGO_SCALE <= hyphenation_zone) continue;
    size_t end = start;
    while (end < text.size() && is_word_character(g_utf8_get_char_validated(text.data() + end, static_cast<gssize>(text.size() - end)))) {
      end = static_cast<size_t>(g_utf8_next_char(text.data() + end) - text.data());
    }
    const auto [run, unused] = run_at(out.paragraph, start);
    const std::vector<size_t> places = hyphenation_places(text.substr(start, end - start), run ? run->style.language : "");
    if (places.empty()) continue;
    ++tries;
    // Every place of the word offered, Pango takes the last that fits. Lines break one after
    // another, each from where the one before ended: only the line and the word (up to the
    // next space, with what follows it unbroken) are laid out to see where the line ends,
    // with the indentation it has in the paragraph, and what is laid out is paid for.
    Paragraph offered = out.paragraph;
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
      const auto [into, at] = run_at(offered, start + *place);
      if (into) into->text.insert(at, soft_hyphen);
    }
    const size_t line_start = static_cast<size_t>(std::max(0, line->start_index));
    size_t window_end = end;
    while (window_end < text.size() && text[window_end] != ' ') ++window_end;
    // A tab's width can depend on the text after it (a right, centred or decimal tab stop):
    // a line that holds one is laid out with all that follows it.
    if (text.substr(line_start, window_end - line_start).find('\t') != std::string_view::npos) window_end = text.size();
    const Paragraph window = slice(offered, line_start, window_end + places.size() * soft_hyphen.size());
    const double window_indent = line_index == 0 ? indent : std::max(-indent, 0.0);
    LayoutPtr tried = unjustified_at(window, text_bytes(window), window_indent);
    if (!tried) break;
    if (pango_layout_get_line_count(tried.get()) <= 1) continue;
    const size_t broken = line_start + static_cast<size_t>(std::max(0, pango_layout_get_line_readonly(tried.get(), 1)->start_index));
    std::optional<size_t> taken;
    for (size_t k = 0; k < places.size(); ++k) {
      if (broken == start + places[k] + (k + 1) * soft_hyphen.size()) taken = places[k];
    }
    if (!taken) continue;
    const auto [into, at] = run_at(out.paragraph, start + *taken);
    if (!into) continue;
    into->text.insert(at, soft_hyphen);
    // Places are kept in the text's order; later ones move by the hyphen's bytes.
    for (size_t& earlier : out.soft_hyphens) {
      if (earlier >= start + *taken) earlier += soft_hyphen.size();
    }
    out.soft_hyphens.insert(std::upper_bound(out.soft_hyphens.begin(), out.soft_hyphens.end(), start + *taken),
                            start + *taken);
    owned = unjustified(out.paragraph);
    if (!owned) break;
    layout = owned.get();
  }
  // The last layout made holds every hyphen added (or none was added and it is not needed).
  if (!out.soft_hyphens.empty() && owned && layout == owned.get()) out.unjustified = std::move(owned);
  return out;
}

namespace {

bool has_effect(const SpanStyle& style) {
  return style.outline || style.letter_outline || style.shadow || style.relief != SpanStyle::Relief::none ||
         style.underline == SpanStyle::Underline::dotted || style.underline == SpanStyle::Underline::dashed;
}

std::vector<TextEffect> effects_of(const Paragraph& paragraph) {
  std::vector<TextEffect> effects;
  size_t start = 0;
  for (const TextRun& run : paragraph.runs) {
    if (has_effect(run.style) && !run.text.empty()) effects.push_back({start, start + run.text.size(), run.style});
    start += run.text.size();
  }
  return effects;
}

// Whether a line holds no space between words, trailing spaces aside: Pango justifies such a
// line by spreading its letters.
bool spreads_letters(PangoLayout* layout, const PangoLayoutLine* line) {
  const std::string_view text(pango_layout_get_text(layout));
  const size_t start = std::min(text.size(), static_cast<size_t>(std::max(0, line->start_index)));
  size_t end = std::min(text.size(), start + static_cast<size_t>(std::max(0, line->length)));
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(start, end - start).find(' ') == std::string_view::npos;
}

LayoutPtr unjustified_copy_if_needed(PangoLayout* layout, bool first_line_only) {
  if (!pango_layout_get_justify(layout)) return nullptr;
  // The last line is never justified.
  GSList* const lines = pango_layout_get_lines_readonly(layout);
  for (GSList* line = lines; line && line->next && (line == lines || !first_line_only); line = line->next) {
    if (spreads_letters(layout, static_cast<const PangoLayoutLine*>(line->data))) {
      // Justification only moves glyphs within lines, so the copy breaks its lines where
      // the layout does.
      LayoutPtr copy(pango_layout_copy(layout));
      pango_layout_set_justify(copy.get(), FALSE);
      return copy;
    }
  }
  return nullptr;
}

PlacedParagraph place(LayoutPtr layout, const Paragraph& paragraph, double x, double y, size_t index, size_t byte,
                      bool first_line_only) {
  PlacedParagraph placed;
  placed.unjustified = unjustified_copy_if_needed(layout.get(), first_line_only);
  placed.layout = std::move(layout);
  placed.effects = effects_of(paragraph);
  placed.x = x;
  placed.y = y;
  placed.paragraph = index;
  placed.byte = byte;
  placed.first_line_only = first_line_only;
  placed.list_item = paragraph.list.has_value();
  // A line of a height of its own is set as Pango sets it.
  if (!paragraph.style.line_height_points) {
    const SpanStyle base = paragraph.first_span.value_or(paragraph.runs.empty() ? SpanStyle{} : paragraph.runs.front().style);
    const double factor = paragraph.style.line_height_factor.value_or(1.0);
    placed.baseline_drop =
        publisher_line(pango_layout_get_context(placed.layout.get()), base).baseline_drop(factor) * font_points(base);
  }
  return placed;
}

}  // namespace

double font_points(const SpanStyle& style) { return style.size_points.value_or(default_font_points) * style.size_factor; }

ContextPtr make_text_context(PangoFontMap* fonts) {
  ContextPtr context(pango_font_map_create_context(fonts ? fonts : shared_font_map()));
  pango_cairo_context_set_resolution(context.get(), 72.0);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context.get(), options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context.get(), FALSE);
  return context;
}

namespace {

struct Span {
  double left = 0;
  double right = 0;
  double width() const { return right - left; }
};

// The widest stretch of [left, right] that no rectangle in `keep_clear` touches between
// `top` and `bottom`.
Span widest_free_span(double left, double right, double top, double bottom, const std::vector<Box>& keep_clear) {
  std::vector<Span> taken;
  for (const Box& box : keep_clear) {
    if (box.y < bottom && box.bottom() > top && box.x < right && box.right() > left) taken.push_back({box.x, box.right()});
  }
  std::sort(taken.begin(), taken.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
  Span best{left, left};
  double from = left;
  for (const Span& span : taken) {
    if (span.left - from > best.width()) best = {from, span.left};
    from = std::max(from, span.right);
  }
  if (right - from > best.width()) best = {from, right};
  return best;
}

// The lowest bottom edge of the rectangles that touch the band, or nothing.
std::optional<double> first_clear_below(double top, double bottom, const std::vector<Box>& keep_clear) {
  std::optional<double> lowest;
  for (const Box& box : keep_clear) {
    if (box.y < bottom && box.bottom() > top) lowest = std::min(lowest.value_or(box.bottom()), box.bottom());
  }
  return lowest;
}

double first_line_height(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, 0), nullptr, &logical);
  return static_cast<double>(logical.height) / PANGO_SCALE;
}

// Lays out one paragraph line by line beside the rectangles it must keep clear of, from
// `y` on; returns the y below it. Each line is as wide as the widest free stretch beside it;
// where no stretch is wide enough for text, the line moves below what is in the way.
double lay_out_around(PangoContext* context, const Paragraph& paragraph, size_t index, double width, double y,
                      const std::vector<Box>& keep_clear, LaidOutText& out) {
  const ParagraphStyle& style = paragraph.style;
  const double left = style.margin_left;
  const double right = width - style.margin_right;
  const double font = paragraph.first_span.value_or(paragraph.runs.empty() ? SpanStyle{} : paragraph.runs.front().style)
                          .size_points.value_or(default_font_points);
  const double narrowest = std::max(18.0, 3 * font);
  double clear_below = 0;
  for (const Box& box : keep_clear) clear_below = std::max(clear_below, box.bottom());

  TextFlow rest;
  rest.paragraphs.push_back(paragraph);
  size_t offset = 0;
  const size_t paragraph_bytes = text_bytes(paragraph);
  // Each line lays out the rest of the paragraph again. A damaged document's huge paragraph
  // would make that quadratic: past this much text laid out, the rest is set below as if
  // nothing were in the way.
  size_t budget = size_t{4} << 20;
  // Bounded: every turn places a line or moves below a rectangle.
  for (int turns = 0; turns < 10000; ++turns) {
    const size_t rest_bytes = paragraph_bytes - std::min(offset, paragraph_bytes);
    if (y >= clear_below || 2 * rest_bytes > budget) {
      const Indents indents = offset == 0 ? paragraph_indents(style) : Indents{left, 0};
      LayoutPtr layout = lay_out_paragraph(context, rest.paragraphs[0], right - indents.left, indents.indent);
      PangoRectangle logical;
      pango_layout_get_extents(layout.get(), nullptr, &logical);
      out.paragraphs.push_back(place(std::move(layout), rest.paragraphs[0], indents.left, y, index, offset, false));
      return y + static_cast<double>(logical.height) / PANGO_SCALE;
    }
    budget -= 2 * rest_bytes;  // the line's height is measured first, then its width set
    // A cut paragraph's indent is gone; a hanging first line starts at the margin here.
    const double indent = std::max(0.0, rest.paragraphs[0].style.first_line_indent);
    const double height = first_line_height(lay_out_paragraph(context, rest.paragraphs[0], right - left, indent).get());
    const Span span = widest_free_span(left, right, y, y + height, keep_clear);
    if (span.width() < std::min(narrowest, right - left)) {
      const auto below = first_clear_below(y, y + height, keep_clear);
      if (!below || *below <= y) break;
      // Publisher moves such a line down by whole lines of the paragraph until it is clear: a
      // poster's text under a picture starts ten of its lines below its box's top, and a
      // worksheet's "Date:" under a box laid over it two lines down.
      y = height >= 1 ? y + height * std::ceil((*below - y) / height - 1e-9) : *below;
      continue;
    }
    LayoutPtr layout = lay_out_paragraph(context, rest.paragraphs[0], span.width(), indent);
    const PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
    const size_t next = static_cast<size_t>(std::max(0, line->start_index + line->length));
    const bool last = pango_layout_get_line_count(layout.get()) <= 1;
    const double line_height = first_line_height(layout.get());
    out.paragraphs.push_back(place(std::move(layout), rest.paragraphs[0], span.left, y, index, offset, true));
    y += line_height;
    if (last || next == 0) return y;
    rest = rest.tail_from({0, next});
    offset += next;
  }
  return y;
}

}  // namespace

namespace {

// Where a flow's byte lies in a placed paragraph's layout: past the layout's start, and past
// the soft hyphens added before it.
size_t layout_byte(const PlacedParagraph& placed, size_t flow_byte) {
  size_t at = flow_byte > placed.byte ? flow_byte - placed.byte : 0;
  for (const size_t hyphen : placed.soft_hyphens) {
    if (hyphen <= at) at += 2;  // U+00AD in UTF-8
  }
  return at;
}

void place_links(const TextFlow& flow, LaidOutText& out) {
  for (PlacedParagraph& placed : out.paragraphs) {
    const size_t length = std::strlen(pango_layout_get_text(placed.layout.get()));
    for (const TextLink& link : flow.links) {
      if (link.start.paragraph != placed.paragraph) continue;
      const size_t start = std::min(length, layout_byte(placed, link.start.byte));
      const size_t end = std::min(length, layout_byte(placed, link.end.byte));
      if (start < end) placed.links.push_back({start, end, link.uri});
    }
  }
}

}  // namespace

LaidOutText lay_out_text(PangoContext* context, const TextFlow& flow, double width, const std::vector<Box>& keep_clear) {
  LaidOutText out;
  double y = 0;
  // Hyphenation lays paragraphs out again; a damaged document's flow of many long paragraphs
  // would make that costly: past this much text laid out for it, words stay whole.
  size_t hyphenation_budget = size_t{4} << 20;
  for (size_t index = 0; index < flow.paragraphs.size(); ++index) {
    const Paragraph& paragraph = flow.paragraphs[index];
    const ParagraphStyle& style = paragraph.style;
    y += style.space_before;
    const Indents indents = paragraph_indents(style);
    const double line_width = width - indents.left - style.margin_right;
    LayoutPtr layout = lay_out_paragraph(context, paragraph, line_width, indents.indent);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    double height = static_cast<double>(logical.height) / PANGO_SCALE;
    // An empty paragraph keeps its place beside what lies in front: it shows nothing to move
    // out of the way (Publisher sets a poster's empty lines under its formula pictures).
    if (!shows_nothing(paragraph) && first_clear_below(y, y + height, keep_clear)) {
      y = lay_out_around(context, paragraph, index, width, y, keep_clear, out) + style.space_after;
      continue;
    }
    HyphenatedParagraph hyphenated = hyphenate(context, paragraph, line_width, indents.indent, layout.get(), &hyphenation_budget);
    if (!hyphenated.soft_hyphens.empty()) {
      const bool justified = style.align == ParagraphStyle::Align::justify;
      layout = hyphenated.unjustified && !justified
                   ? std::move(hyphenated.unjustified)
                   : lay_out_paragraph(context, hyphenated.paragraph, line_width, indents.indent);
      pango_layout_get_extents(layout.get(), nullptr, &logical);
      height = static_cast<double>(logical.height) / PANGO_SCALE;
    }
    out.paragraphs.push_back(place(std::move(layout), hyphenated.paragraph, indents.left, y, index, 0, false));
    out.paragraphs.back().soft_hyphens = std::move(hyphenated.soft_hyphens);
    y += height + style.space_after;
  }
  out.height = y;
  if (!flow.links.empty()) place_links(flow, out);
  return out;
}

// How far a line may end below its box and still show, in lines: Publisher hides a line a
// third of whose height lies below its box. Less hides lines Publisher shows: a newsletter's
// title, set in a wider face than its own, ends 0.28 of its second line below its box.
constexpr double overflow_tolerance = 1.0 / 3;

namespace {

// How far Publisher sets a centred or right-aligned line right of where Pango sets it, in
// Pango units: it aligns the line by its text and leaves the spaces the line ends with (where
// it wraps, before a line break, or at the paragraph's end) hanging past it.
double hanging_spaces(PangoLayout* layout, PangoLayoutLine* line, int line_width) {
  const PangoAlignment align = pango_layout_get_alignment(layout);
  if ((align != PANGO_ALIGN_CENTER && align != PANGO_ALIGN_RIGHT) || line->resolved_dir != PANGO_DIRECTION_LTR) return 0;
  const std::string_view text(pango_layout_get_text(layout));
  const size_t start = std::min(text.size(), static_cast<size_t>(std::max(0, line->start_index)));
  size_t end = std::min(text.size(), start + static_cast<size_t>(std::max(0, line->length)));
  if (end - start >= line_break.size() && text.substr(end - line_break.size(), line_break.size()) == line_break) {
    end -= line_break.size();
  }
  size_t text_end = end;
  while (text_end > start && text[text_end - 1] == ' ') --text_end;
  if (text_end == end || text_end == start) return 0;
  int text_width = 0;
  pango_layout_line_index_to_x(line, static_cast<int>(text_end), FALSE, &text_width);
  const int hanging = std::max(0, line_width - text_width);
  return align == PANGO_ALIGN_CENTER ? hanging / 2.0 : hanging;
}

}  // namespace

PositionedText position_text(LaidOutText text, double x, double y, double bottom) {
  PositionedText out;
  out.text = std::move(text);
  for (size_t index = 0; index < out.text.paragraphs.size(); ++index) {
    const PlacedParagraph& paragraph = out.text.paragraphs[index];
    std::unique_ptr<PangoLayoutIter, LayoutIterRelease> iter(pango_layout_get_iter(paragraph.layout.get()));
    // Walked alongside the layout's lines: the copy breaks its lines in the same places.
    GSList* unjustified_line = paragraph.unjustified ? pango_layout_get_lines_readonly(paragraph.unjustified.get()) : nullptr;
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
      const double top = y + paragraph.y + static_cast<double>(logical.y) / PANGO_SCALE;
      const double height = static_cast<double>(logical.height) / PANGO_SCALE;
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter.get());
      if (top + height > bottom + height * overflow_tolerance) {
        // In the flow, which holds none of the soft hyphens added to break words.
        const size_t start = static_cast<size_t>(std::max(0, line->start_index));
        const auto added = static_cast<size_t>(std::lower_bound(paragraph.soft_hyphens.begin(), paragraph.soft_hyphens.end(), start) -
                                                paragraph.soft_hyphens.begin());
        out.overflow = TextPosition{paragraph.paragraph, paragraph.byte + start - added * soft_hyphen.size()};
        return out;
      }
      if (unjustified_line) {
        if (spreads_letters(paragraph.layout.get(), line)) line = static_cast<PangoLayoutLine*>(unjustified_line->data);
        unjustified_line = unjustified_line->next;
      }
      const double baseline =
          y + paragraph.y + paragraph.baseline_drop + static_cast<double>(pango_layout_iter_get_baseline(iter.get())) / PANGO_SCALE;
      const double left = x + paragraph.x + (logical.x + hanging_spaces(paragraph.layout.get(), line, logical.width)) / PANGO_SCALE;
      out.lines.push_back({line, index, left, baseline, std::nullopt});
    } while (!paragraph.first_line_only && pango_layout_iter_next_line(iter.get()));
  }
  return out;
}

}  // namespace pubserver
