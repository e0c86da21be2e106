#include "text_painting.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <optional>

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

void show_run_at(cairo_t* cr, PangoGlyphItem* run, double x, double y, double grey) {
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_move_to(cr, x, y);
  pango_cairo_glyph_string_path(cr, run->item->analysis.font, run->glyphs);
  cairo_fill(cr);
}

// Shadows and relief lie under the letters.
void draw_effects_behind(cairo_t* cr, PangoLayoutLine* line, const std::vector<TextEffect>& effects, double x,
                         double baseline) {
  for_each_effect_run(line, effects, x, baseline, [&](const TextEffect& effect, PangoGlyphItem* run, double rx, double ry) {
    const double offset = effect_offset(effect.style);
    if (effect.style.shadow) show_run_at(cr, run, rx + offset, ry + offset, 0.6);
    // Lit from the top left: raised letters cast their dark edge below right, sunken ones
    // above left.
    if (effect.style.relief == SpanStyle::Relief::embossed) show_run_at(cr, run, rx + offset, ry + offset, 0.35);
    if (effect.style.relief == SpanStyle::Relief::engraved) show_run_at(cr, run, rx - offset, ry - offset, 0.35);
  });
}

// Outlines and the underlines Pango cannot draw lie over them.
void draw_effects_over(cairo_t* cr, PangoLayoutLine* line, const std::vector<TextEffect>& effects, double x,
                       double baseline) {
  for_each_effect_run(line, effects, x, baseline, [&](const TextEffect& effect, PangoGlyphItem* run, double rx, double ry) {
    const Rgb& colour = effect.style.colour;
    cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
    const double size = font_points(effect.style);
    if (const std::optional<LetterOutline>& outline = effect.style.letter_outline) {
      cairo_move_to(cr, rx, ry);
      pango_cairo_glyph_string_path(cr, run->item->analysis.font, run->glyphs);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, outline->colour.red, outline->colour.green, outline->colour.blue);
      cairo_set_line_width(cr, outline->width);
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_stroke(cr);
      cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
    }
    if (effect.style.outline) {
      cairo_move_to(cr, rx, ry);
      pango_cairo_glyph_string_path(cr, run->item->analysis.font, run->glyphs);
      cairo_set_line_width(cr, std::clamp(size / 30, 0.3, 4.0));
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_stroke(cr);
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
      const double dotted[] = {thickness, thickness};
      const double dashed[] = {3 * thickness, 2 * thickness};
      const bool dots = effect.style.underline == SpanStyle::Underline::dotted;
      cairo_set_dash(cr, dots ? dotted : dashed, 2, 0);
      cairo_set_line_width(cr, thickness);
      cairo_move_to(cr, rx, y);
      cairo_rel_line_to(cr, static_cast<double>(pango_glyph_string_get_width(run->glyphs)) / PANGO_SCALE, 0);
      cairo_stroke(cr);
    }
  });
}

}  // namespace


void draw_text(cairo_t* cr, const PositionedText& text) {
  for (const PositionedLine& placed : text.lines) {
    const std::vector<TextEffect>& effects = text.text.paragraphs[placed.paragraph].effects;
    if (!effects.empty()) {
      cairo_save(cr);
      draw_effects_behind(cr, placed.line, effects, placed.left, placed.baseline);
      cairo_restore(cr);
    }
    cairo_move_to(cr, placed.left, placed.baseline);
    pango_cairo_show_layout_line(cr, placed.line);
    if (!effects.empty()) {
      cairo_save(cr);
      draw_effects_over(cr, placed.line, effects, placed.left, placed.baseline);
      cairo_restore(cr);
    }
  }
}

}  // namespace pubserver
