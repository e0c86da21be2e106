#include "text_painting.h"

#include <pango/pango.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "cairo_geometry.h"

namespace pubserver {

namespace {

const TextEffect* effect_at(const std::vector<TextEffect>& effects, size_t byte) {
  for (const TextEffect& effect : effects) {
    if (byte >= effect.start && byte < effect.end) return &effect;
  }
  return nullptr;
}

// Calls `draw(effect, run, x, baseline)` for every run of the line that carries an effect,
// at the run's own origin.
template <class Draw>
void for_each_effect_run(PangoLayoutLine* line, const std::vector<TextEffect>& effects, double x, double baseline,
                         Draw draw) {
  for (GSList* item = line->runs; item; item = item->next) {
    auto* run = static_cast<PangoGlyphItem*>(item->data);
    const double width = static_cast<double>(pango_glyph_string_get_width(run->glyphs)) / PANGO_SCALE;
    if (const TextEffect* effect = effect_at(effects, static_cast<size_t>(std::max(0, run->item->offset)))) {
      draw(*effect, run, x, baseline - static_cast<double>(run->y_offset) / PANGO_SCALE);
    }
    x += width;
  }
}

double effect_offset(const SpanStyle& style) { return std::clamp(font_points(style) * 0.06, 0.5, 6.0); }

GlyphRun glyphs_of(PangoGlyphItem* run, double x, double y) { return {run->item->analysis.font, run->glyphs, x, y}; }

void show_run_at(DrawingDevice& device, const Matrix& ctm, PangoGlyphItem* run, double x, double y, double grey) {
  device.fill_glyphs(glyphs_of(run, x, y), ctm, {SolidPaint{{grey, grey, grey}}});
}

// Shadows and relief lie under the letters.
void draw_effects_behind(DrawingDevice& device, const Matrix& ctm, PangoLayoutLine* line,
                         const std::vector<TextEffect>& effects, double x, double baseline) {
  for_each_effect_run(line, effects, x, baseline, [&](const TextEffect& effect, PangoGlyphItem* run, double rx, double ry) {
    const double offset = effect_offset(effect.style);
    if (effect.style.shadow) show_run_at(device, ctm, run, rx + offset, ry + offset, 0.6);
    // Lit from the top left: raised letters cast their dark edge below right, sunken ones
    // above left.
    if (effect.style.relief == SpanStyle::Relief::embossed) show_run_at(device, ctm, run, rx + offset, ry + offset, 0.35);
    if (effect.style.relief == SpanStyle::Relief::engraved) show_run_at(device, ctm, run, rx - offset, ry - offset, 0.35);
  });
}

// Outlines and the underlines Pango cannot draw lie over them.
void draw_effects_over(DrawingDevice& device, const Matrix& ctm, PangoLayoutLine* line,
                       const std::vector<TextEffect>& effects, double x, double baseline) {
  for_each_effect_run(line, effects, x, baseline, [&](const TextEffect& effect, PangoGlyphItem* run, double rx, double ry) {
    const Rgb& colour = effect.style.colour;
    const double size = font_points(effect.style);
    if (const std::optional<LetterOutline>& outline = effect.style.letter_outline) {
      device.fill_glyphs(glyphs_of(run, rx, ry), ctm, {SolidPaint{colour}});
      device.stroke_glyphs(glyphs_of(run, rx, ry), ctm, {outline->colour, 1, outline->width});
    }
    if (effect.style.outline) {
      device.stroke_glyphs(glyphs_of(run, rx, ry), ctm, {colour, 1, std::clamp(size / 30, 0.3, 4.0)});
    }
    if (effect.style.underline == SpanStyle::Underline::dotted || effect.style.underline == SpanStyle::Underline::dashed) {
      double position = size / 10;
      double thickness = size / 20;
      if (PangoFontMetrics* metrics = pango_font_get_metrics(run->item->analysis.font, nullptr)) {
        position = -static_cast<double>(pango_font_metrics_get_underline_position(metrics)) / PANGO_SCALE;
        thickness = static_cast<double>(pango_font_metrics_get_underline_thickness(metrics)) / PANGO_SCALE;
        pango_font_metrics_unref(metrics);
      }
      thickness = std::clamp(thickness, 0.3, 8.0);
      const double y = ry + std::clamp(position, 0.0, size) + thickness / 2;
      const bool dots = effect.style.underline == SpanStyle::Underline::dotted;
      std::vector<double> dashes = dots ? std::vector<double>{thickness, thickness}
                                        : std::vector<double>{3 * thickness, 2 * thickness};
      const double width = static_cast<double>(pango_glyph_string_get_width(run->glyphs)) / PANGO_SCALE;
      device.stroke_path(relative_line_path(rx, y, width, 0, ctm), ctm,
                         {colour, 1, thickness, StrokeStyle::Join::miter, std::move(dashes)});
    }
  });
}

// The links over the line, each over the part of it its letters take, in the page's space.
void link_line(DrawingDevice& device, const PositionedText& text, const PositionedLine& placed, const Matrix& ctm) {
  const PlacedParagraph& paragraph = text.text.paragraphs[placed.paragraph];
  const int line_start = placed.line->start_index;
  const int line_end = line_start + placed.line->length;
  for (const PlacedParagraph::Link& link : paragraph.links) {
    const int from = std::max(line_start, static_cast<int>(link.start));
    const int to = std::min(line_end, static_cast<int>(link.end));
    if (from >= to) continue;
    int x0 = 0;
    int x1 = 0;
    pango_layout_line_index_to_x(placed.line, from, FALSE, &x0);
    pango_layout_line_index_to_x(placed.line, to, FALSE, &x1);
    PangoRectangle logical{};
    pango_layout_line_get_extents(placed.line, nullptr, &logical);
    const double left = placed.left + static_cast<double>(std::min(x0, x1)) / PANGO_SCALE;
    const double right = placed.left + static_cast<double>(std::max(x0, x1)) / PANGO_SCALE;
    const double top = placed.baseline + static_cast<double>(logical.y) / PANGO_SCALE;
    const double bottom = top + static_cast<double>(logical.height) / PANGO_SCALE;
    // A turned box's link covers the turned letters.
    double low_x = 0, low_y = 0, high_x = 0, high_y = 0;
    bool first = true;
    for (const auto& [x, y] : {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom}, std::pair{right, bottom}}) {
      const double px = ctm.xx * x + ctm.xy * y + ctm.x0;
      const double py = ctm.yx * x + ctm.yy * y + ctm.y0;
      low_x = first ? px : std::min(low_x, px);
      high_x = first ? px : std::max(high_x, px);
      low_y = first ? py : std::min(low_y, py);
      high_y = first ? py : std::max(high_y, py);
      first = false;
    }
    device.link({low_x, low_y, high_x - low_x, high_y - low_y}, UriTarget{link.uri});
  }
}

}  // namespace

void draw_text(DrawingDevice& device, const PositionedText& text, const Matrix& ctm) {
  // A paragraph for each of the text's paragraphs, as Publisher tags them, and a span for each
  // of its lines: a line is a run of marked content of its own, which cairo 1.16 keeps whole
  // only as an element's one run, and a reader of the tags then sees the line's end between
  // the last word of a line and the first of the next.
  // The paragraphs of a list, one after the other, are the items of one list ("L", each an
  // "LI" whose body, "LBody", holds its lines).
  std::optional<size_t> paragraph;
  bool in_list = false;
  auto end_paragraph = [&]() {
    if (!paragraph) return;
    device.end_structure();
    if (text.text.paragraphs[*paragraph].list_item) device.end_structure();
  };
  for (const PositionedLine& placed : text.lines) {
    if (placed.paragraph != paragraph) {
      end_paragraph();
      const bool item = text.text.paragraphs[placed.paragraph].list_item;
      if (in_list && !item) device.end_structure();
      if (!in_list && item) device.begin_structure("L", "");
      in_list = item;
      if (item) device.begin_structure("LI", "");
      device.begin_structure(item ? "LBody" : "P", "");
      paragraph = placed.paragraph;
    }
    device.begin_structure("Span", "");
    const std::vector<TextEffect>& effects = text.text.paragraphs[placed.paragraph].effects;
    if (!effects.empty()) draw_effects_behind(device, ctm, placed.line, effects, placed.left, placed.baseline);
    device.show_text_line({placed.line, placed.left, placed.baseline}, ctm);
    if (!effects.empty()) draw_effects_over(device, ctm, placed.line, effects, placed.left, placed.baseline);
    device.end_structure();
    // Beside the line's span, not in it: cairo 1.16 leaves out of the tree the text of an
    // element it begins a link in.
    if (!text.text.paragraphs[placed.paragraph].links.empty()) link_line(device, text, placed, ctm);
  }
  end_paragraph();
  if (in_list) device.end_structure();
}

}  // namespace pubserver
