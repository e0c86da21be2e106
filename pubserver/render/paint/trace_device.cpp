/*
 * Turns each drawing call into one or more lines of text appended to the caller's string, so that
 * two renderings can be compared as text. Small formatters in the unnamed namespace build
 * fragments for paints, strokes, fonts, glyphs and matrices, and the methods join them behind a
 * keyword. Fragments that state a default are empty, and optional ones bring their own leading
 * space, so they can be concatenated without checks. Calls that begin something go through open
 * and those that end it through close, which share the nesting depth that line turns into
 * indentation; begin and end calls must therefore pair up for the indentation to be right.
 */
#include "trace_device.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "render/document/value_text.h"
#include "render/paint/wmf/wmf_player.h"

namespace pubserver {

namespace {

using value_text::colour;
using value_text::digest;
using value_text::points;
using value_text::quoted;

// Only a value of exactly 1 is left out; 0 is written like any other.
std::string opacity(double value) { return value == 1 ? std::string() : " opacity " + points(value); }

// The shortest form that loses nothing: identity gives no text, a pure translation gives "at" and
// its offset, and anything else gives all six numbers in cairo's order, xx yx xy yy x0 y0. The
// comparisons are exact, so a minute scale or rotation still takes the long form.
std::string matrix(const Matrix& m) {
  if (m.is_identity()) return {};
  if (m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1) return " at " + points(m.x0) + ' ' + points(m.y0);
  return " matrix " + points(m.xx) + ' ' + points(m.yx) + ' ' + points(m.xy) + ' ' + points(m.yy) + ' ' + points(m.x0) +
         ' ' + points(m.y0);
}

const char* gradient_kind(Gradient::Kind kind) {
  switch (kind) {
    case Gradient::Kind::linear: return "linear";
    case Gradient::Kind::axial: return "axial";
    case Gradient::Kind::radial: return "radial";
    case Gradient::Kind::rectangular: return "rectangular";
  }
  // Reached only by a value outside the four enumerators.
  return "linear";
}

// Whatever is not a solid paint is taken to be a gradient; std::get throws if it is neither.
std::string paint_text(const Paint& paint) {
  if (const auto* solid = std::get_if<SolidPaint>(&paint)) return colour(solid->colour) + opacity(solid->opacity);
  const auto& gradient = std::get<GradientPaint>(paint);
  std::string out = std::string("gradient ") + gradient_kind(gradient.gradient.kind) + " angle " +
                    points(gradient.gradient.angle_degrees) + (gradient.gradient.angle_in_square ? " in square" : "") +
                    " centre " + points(gradient.gradient.centre_x) + ' ' + points(gradient.gradient.centre_y) +
                    " over " + points(gradient.box.x) + ' ' + points(gradient.box.y) + ' ' +
                    points(gradient.box.width) + ' ' + points(gradient.box.height) + " stops";
  // Stops keep their stored order, so the same stops in another order give a different trace.
  for (const GradientStop& stop : gradient.gradient.stops) {
    out += ' ' + points(stop.offset) + ' ' + colour(stop.colour) + opacity(stop.opacity);
  }
  return out;
}

std::string fill_text(const FillStyle& style) { return paint_text(style.paint) + (style.even_odd ? " even-odd" : ""); }

// Round is the only join named: strokes that differ only in another join give the same text.
std::string stroke_text(const StrokeStyle& style) {
  std::string out = colour(style.colour) + opacity(style.opacity) + " width " + points(style.width);
  if (style.join == StrokeStyle::Join::round) out += " round";
  if (!style.dashes.empty()) {
    out += " dashes";
    for (const double dash : style.dashes) out += ' ' + points(dash);
  }
  return out;
}

// A run without a font gives an empty quoted string. Pango hands over both the description and its
// string, so both are freed here, after quoted has made its copy.
std::string font_text(PangoFont* font) {
  if (!font) return "\"\"";
  PangoFontDescription* description = pango_font_describe_with_absolute_size(font);
  char* text = pango_font_description_to_string(description);
  std::string out = quoted(text);
  g_free(text);
  pango_font_description_free(description);
  return out;
}

// Each glyph is its index and its advance, with Pango units divided by PANGO_SCALE (1024): glyph
// 36 of width 6144 is index 36 with an advance of 6. The glyphs' own x and y offsets are not
// written.
std::string glyphs_text(const PangoGlyphString* glyphs) {
  std::string out;
  for (int i = 0; i < glyphs->num_glyphs; ++i) {
    const PangoGlyphInfo& glyph = glyphs->glyphs[i];
    out += ' ' + std::to_string(glyph.glyph) + '/' + points(static_cast<double>(glyph.geometry.width) / PANGO_SCALE);
  }
  return out;
}

std::string run_text(const GlyphRun& run) {
  return font_text(run.font) + " from " + points(run.x) + ' ' + points(run.y) + " glyphs" + glyphs_text(run.glyphs);
}

}  // namespace

void TraceDevice::line(const std::string& text) {
  out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
  out_ += text;
  out_ += '\n';
}

void TraceDevice::open(const std::string& text) {
  line(text);
  ++depth_;
}

// The depth drops before the line is written, so an end stands level with its beginning. An
// unmatched end stays at depth 0; a negative depth would become a huge count when line casts it to
// size_t.
void TraceDevice::close(const std::string& text) {
  if (depth_ > 0) --depth_;
  line(text);
}

void TraceDevice::fill_path(const Path& path, const Matrix& ctm, const FillStyle& style) {
  line("fill " + fill_text(style) + matrix(ctm) + value_text::path(path));
}

void TraceDevice::stroke_path(const Path& path, const Matrix& ctm, const StrokeStyle& style) {
  line("stroke " + stroke_text(style) + matrix(ctm) + value_text::path(path));
}

void TraceDevice::fill_glyphs(const GlyphRun& run, const Matrix& ctm, const FillStyle& style) {
  line("fill-glyphs " + fill_text(style) + matrix(ctm) + ' ' + run_text(run));
}

void TraceDevice::stroke_glyphs(const GlyphRun& run, const Matrix& ctm, const StrokeStyle& style) {
  line("stroke-glyphs " + stroke_text(style) + matrix(ctm) + ' ' + run_text(run));
}

void TraceDevice::show_text_line(const TextLine& text, const Matrix& ctm) {
  if (!text.line->runs) {
    line("text-line from " + points(text.x) + ' ' + points(text.baseline) + matrix(ctm) + " empty");
    return;
  }
  open("text-line from " + points(text.x) + ' ' + points(text.baseline) + matrix(ctm));
  // This is the text of the whole layout, not of this line; each run's offset counts from its
  // start.
  const char* characters = pango_layout_get_text(text.line->layout);
  double x = text.x;
  for (GSList* item = text.line->runs; item; item = item->next) {
    auto* run = static_cast<PangoGlyphItem*>(item->data);
    std::string colour_of_run;
    for (GSList* attribute = run->item->analysis.extra_attrs; attribute; attribute = attribute->next) {
      const auto* attr = static_cast<const PangoAttribute*>(attribute->data);
      // Should a run carry several foreground attributes, the last one is written. Pango's
      // channels are 16 bits wide, so 65535 becomes 1.0.
      if (attr->klass->type == PANGO_ATTR_FOREGROUND) {
        const PangoColor& c = reinterpret_cast<const PangoAttrColor*>(attr)->color;
        colour_of_run = ' ' + colour({c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0});
      }
    }
    // Offset and length are in bytes, not characters, as the std::string constructor needs for
    // UTF-8.
    const std::string characters_of_run(characters + run->item->offset, static_cast<std::size_t>(run->item->length));
    // A positive y_offset raises the run and y grows downwards, hence the subtraction: baseline
    // 100 with an offset of 2048 gives 98.
    line("run " + quoted(characters_of_run) + colour_of_run + ' ' +
         run_text({run->item->analysis.font, run->glyphs, x,
                   text.baseline - static_cast<double>(run->y_offset) / PANGO_SCALE}));
    // Runs hold no position of their own, so each starts where the widths of those before it end.
    x += static_cast<double>(pango_glyph_string_get_width(run->glyphs)) / PANGO_SCALE;
  }
  close("end text-line");
}

void TraceDevice::draw_image(const Bitmap& image, const Matrix& ctm) {
  // A bitmap without pixels is still traced, as 0x0.
  const int width = image.pixels ? cairo_image_surface_get_width(image.pixels) : 0;
  const int height = image.pixels ? cairo_image_surface_get_height(image.pixels) : 0;
  std::string text = "image " + std::to_string(width) + 'x' + std::to_string(height);
  if (image.bytes) text += " from " + std::to_string(image.size) + " bytes " + digest(image.bytes, image.size);
  if (!image.as_decoded) text += " redrawn";
  if (image.tiled) text += " tiled";
  if (!image.variant.empty()) text += ' ' + image.variant;
  text += opacity(image.opacity);
  line(text + matrix(ctm));
}

// The recording surface has no extents, so it is unbounded. The metafile is played only to learn
// whether it can be drawn as vectors, and the line is written either way.
bool TraceDevice::draw_metafile(const Metafile& metafile, const Matrix& ctm) {
  cairo_surface_t* nowhere = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* cr = cairo_create(nowhere);
  const bool drawn = draw_wmf_as_vectors(cr, metafile.bytes, metafile.size, metafile.width, metafile.height,
                                         metafile.bitmap_width, metafile.bitmap_height);
  cairo_destroy(cr);
  cairo_surface_destroy(nowhere);
  line("metafile " + std::to_string(metafile.size) + " bytes " + digest(metafile.bytes, metafile.size) + " over " +
       points(metafile.width) + ' ' + points(metafile.height) + (drawn ? " as vectors" : " refused") + matrix(ctm));
  return drawn;
}

void TraceDevice::push_clip(const Path& path, const Matrix& ctm, bool even_odd) {
  open(std::string("clip") + (even_odd ? " even-odd" : "") + matrix(ctm) + value_text::path(path));
}

void TraceDevice::pop_clip() { close("end clip"); }

void TraceDevice::begin_group(double value) { open("group" + opacity(value)); }

void TraceDevice::end_group() { close("end group"); }

void TraceDevice::begin_structure(const std::string& role, const std::string& attributes) {
  open("structure " + role + (attributes.empty() ? "" : ' ' + quoted(attributes)));
}

void TraceDevice::end_structure() { close("end structure"); }

void TraceDevice::link(const Box& area, const LinkTarget& target) {
  std::string text =
      "link " + points(area.x) + ' ' + points(area.y) + ' ' + points(area.width) + ' ' + points(area.height) + " to ";
  if (const auto* uri = std::get_if<UriTarget>(&target)) {
    text += quoted(uri->uri);
  } else if (const auto* page = std::get_if<PageTarget>(&target)) {
    // The page number is written as the target holds it, with nothing added.
    text += "page " + std::to_string(page->page) + " at " + points(page->x) + ' ' + points(page->y);
  }
  line(text);
}

void TraceDevice::begin_artifact() { open("artifact"); }

void TraceDevice::end_artifact() { close("end artifact"); }

}  // namespace pubserver
