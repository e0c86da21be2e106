#include "cairo_device.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "cairo_geometry.h"
#include "picture.h"
#include "render/paint/wmf/wmf_player.h"

namespace pubserver {

namespace {

struct PatternRelease {
  void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternRelease>;

void add_stop(cairo_pattern_t* pattern, double offset, const GradientStop& stop) {
  cairo_pattern_add_color_stop_rgba(pattern, std::clamp(offset, 0.0, 1.0), stop.colour.red, stop.colour.green,
                                    stop.colour.blue, stop.opacity);
}

double to_linear_light(double channel) { return std::pow(std::clamp(channel, 0.0, 1.0), 2.2); }
double from_linear_light(double channel) { return std::pow(std::clamp(channel, 0.0, 1.0), 1 / 2.2); }

// The way between two stops of a linear gradient as Publisher shades it, where cairo's own
// would run straight from one colour to the other: along an S-curve (slow at both stops, half
// way at the middle) and in linear light, so that a dark and a light colour meet nearer the
// light one. The sampled shadings of Publisher's PDFs (robertsatya's header bands, dbo1001's
// page) come within a step of 255 of it. `place` maps a way along the stops to the pattern's.
template <typename Place>
void add_publisher_stops(cairo_pattern_t* pattern, const std::vector<GradientStop>& stops, Place place) {
  constexpr int steps = 8;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    add_stop(pattern, place(stops[i].offset), stops[i]);
    if (i + 1 == stops.size() || stops[i + 1].offset <= stops[i].offset) continue;
    const GradientStop& from = stops[i];
    const GradientStop& to = stops[i + 1];
    for (int step = 1; step < steps; ++step) {
      const double t = static_cast<double>(step) / steps;
      const double eased = t * t * (3 - 2 * t);
      const auto mix = [&](double a, double b) {
        return from_linear_light(to_linear_light(a) + (to_linear_light(b) - to_linear_light(a)) * eased);
      };
      const GradientStop between{0,
                                 Rgb{mix(from.colour.red, to.colour.red), mix(from.colour.green, to.colour.green),
                                     mix(from.colour.blue, to.colour.blue)},
                                 from.opacity + (to.opacity - from.opacity) * eased};
      add_stop(pattern, place(from.offset + (to.offset - from.offset) * t), between);
    }
  }
}

// One ring of a rectangular gradient: the band between the rectangles `inner` and `outer` of
// the way from the centre point (0) to the box (1), shaded from `from` to `to`, as four patches.
void add_rectangular_ring(cairo_pattern_t* mesh, const Box& box, double centre_x, double centre_y, double inner,
                          double outer, const GradientStop& from, const GradientStop& to) {
  struct Corner {
    double x, y;
  };
  const auto corners_at = [&](double t) {
    const double left = centre_x - t * (centre_x - box.x);
    const double right = centre_x + t * (box.right() - centre_x);
    const double top = centre_y - t * (centre_y - box.y);
    const double bottom = centre_y + t * (box.bottom() - centre_y);
    return std::array<Corner, 4>{{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
  };
  const auto in = corners_at(inner);
  const auto out = corners_at(outer);
  for (std::size_t side = 0; side < 4; ++side) {
    const std::size_t next = (side + 1) % 4;
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, in[side].x, in[side].y);
    cairo_mesh_pattern_line_to(mesh, in[next].x, in[next].y);
    cairo_mesh_pattern_line_to(mesh, out[next].x, out[next].y);
    cairo_mesh_pattern_line_to(mesh, out[side].x, out[side].y);
    for (unsigned corner = 0; corner < 4; ++corner) {
      const GradientStop& stop = corner < 2 ? from : to;
      cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, stop.colour.red, stop.colour.green, stop.colour.blue,
                                               stop.opacity);
    }
    cairo_mesh_pattern_end_patch(mesh);
  }
}

PatternPtr rectangular_pattern(const Gradient& gradient, const Box& box) {
  PatternPtr mesh(cairo_pattern_create_mesh());
  const double centre_x = box.x + gradient.centre_x * box.width;
  const double centre_y = box.y + gradient.centre_y * box.height;
  const std::vector<GradientStop>& stops = gradient.stops;
  // Before the first stop and after the last, its colour holds.
  double reached = 0;
  const GradientStop* previous = &stops.front();
  for (const GradientStop& stop : stops) {
    const double offset = std::clamp(stop.offset, reached, 1.0);
    if (offset > reached) add_rectangular_ring(mesh.get(), box, centre_x, centre_y, reached, offset, *previous, stop);
    reached = offset;
    previous = &stop;
  }
  if (reached < 1) add_rectangular_ring(mesh.get(), box, centre_x, centre_y, reached, 1, *previous, *previous);
  return mesh;
}

PatternPtr gradient_pattern(const Gradient& gradient, const Box& box) {
  constexpr double pi = 3.14159265358979323846;
  const double cx = box.x + box.width / 2;
  const double cy = box.y + box.height / 2;
  if (gradient.kind == Gradient::Kind::rectangular && !gradient.stops.empty())
    return rectangular_pattern(gradient, box);
  if (gradient.kind == Gradient::Kind::radial) {
    const double centre_x = box.x + gradient.centre_x * box.width;
    const double centre_y = box.y + gradient.centre_y * box.height;
    const double reach_x = std::max(centre_x - box.x, box.right() - centre_x);
    const double reach_y = std::max(centre_y - box.y, box.bottom() - centre_y);
    PatternPtr pattern(
        cairo_pattern_create_radial(centre_x, centre_y, 0, centre_x, centre_y, std::hypot(reach_x, reach_y)));
    // The start colour is on the outside, the end colour at the centre.
    for (auto stop = gradient.stops.rbegin(); stop != gradient.stops.rend(); ++stop) {
      add_stop(pattern.get(), 1 - stop->offset, *stop);
    }
    return pattern;
  }
  // At 0 degrees the gradient runs from the top down; the angle turns it counter-clockwise.
  const double angle = gradient.angle_degrees * pi / 180.0;
  const double dx = std::sin(angle);
  const double dy = std::cos(angle);
  PatternPtr pattern;
  if (gradient.angle_in_square && box.width > 1e-6 && box.height > 1e-6) {
    // Laid over a square of side 1 about the origin, which the pattern's matrix stretches
    // over the box: the bands turn with the stretch, from corner to corner as in the square.
    const double reach = (std::fabs(dx) + std::fabs(dy)) / 2;
    pattern.reset(cairo_pattern_create_linear(-dx * reach, -dy * reach, dx * reach, dy * reach));
    cairo_matrix_t to_square;
    cairo_matrix_init_scale(&to_square, 1 / box.width, 1 / box.height);
    cairo_matrix_translate(&to_square, -cx, -cy);
    cairo_pattern_set_matrix(pattern.get(), &to_square);
  } else {
    const double reach = std::fabs(box.width / 2 * dx) + std::fabs(box.height / 2 * dy);
    pattern.reset(cairo_pattern_create_linear(cx - dx * reach, cy - dy * reach, cx + dx * reach, cy + dy * reach));
  }
  if (gradient.kind == Gradient::Kind::axial) {
    // The start colour at both edges, the end colour along the middle.
    std::vector<GradientStop> mirrored(gradient.stops.rbegin(), gradient.stops.rend());
    for (GradientStop& stop : mirrored) stop.offset = 1 - stop.offset;
    add_publisher_stops(pattern.get(), mirrored, [](double offset) { return offset / 2; });
    add_publisher_stops(pattern.get(), gradient.stops, [](double offset) { return (1 + offset) / 2; });
  } else {
    add_publisher_stops(pattern.get(), gradient.stops, [](double offset) { return offset; });
  }
  return pattern;
}

void set_stroke(cairo_t* cr, const StrokeStyle& style) {
  cairo_set_source_rgba(cr, style.colour.red, style.colour.green, style.colour.blue, style.opacity);
  cairo_set_line_width(cr, style.width);
  cairo_set_line_join(cr, style.join == StrokeStyle::Join::round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  if (!style.dashes.empty()) cairo_set_dash(cr, style.dashes.data(), static_cast<int>(style.dashes.size()), 0);
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

std::string tag_attribute_string(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + '\'';
}

std::string tag_attribute_value(const std::string& attributes, const std::string& name) {
  const std::string key = name + "='";
  std::size_t at = 0;
  while ((at = attributes.find(key, at)) != std::string::npos) {
    if (at == 0 || attributes[at - 1] == ' ') break;
    at += key.size();
  }
  if (at == std::string::npos) return "";
  std::string value;
  for (std::size_t i = at + key.size(); i < attributes.size(); ++i) {
    if (attributes[i] == '\\' && i + 1 < attributes.size()) {
      value += attributes[++i];
    } else if (attributes[i] == '\'') {
      break;
    } else {
      value += attributes[i];
    }
  }
  return value;
}

std::string uri_for_pdf(const std::string& uri) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : uri) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || c == '(' || c == ')' || c == '\\') {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

CairoDevice::CairoDevice(cairo_surface_t* surface, PageCanvas* canvas) : surface_(surface), canvas_(canvas) {}

CairoDevice::~CairoDevice() {
  if (cr_) cairo_destroy(cr_);
}

cairo_t* CairoDevice::context() {
  if (cr_ && cairo_status(cr_) == CAIRO_STATUS_SUCCESS) return cr_;
  if (cr_) cairo_destroy(cr_);
  cr_ = cairo_create(surface_);
  lost_ += nesting_.size();
  nesting_.clear();
  group_opacity_.clear();
  return cr_;
}

cairo_t* CairoDevice::enter(const Matrix& ctm) {
  cairo_t* cr = context();
  cairo_save(cr);
  cairo_matrix_t matrix;
  to_cairo(ctm, matrix);
  cairo_set_matrix(cr, &matrix);
  return cr;
}

void CairoDevice::set_paint(cairo_t* cr, const Paint& paint) {
  if (const auto* solid = std::get_if<SolidPaint>(&paint)) {
    cairo_set_source_rgba(cr, solid->colour.red, solid->colour.green, solid->colour.blue, solid->opacity);
  } else if (const auto* gradient = std::get_if<GradientPaint>(&paint)) {
    PatternPtr pattern = gradient_pattern(gradient->gradient, gradient->box);
    cairo_set_source(cr, pattern.get());
  }
}

void CairoDevice::fill_path(const Path& path, const Matrix& ctm, const FillStyle& style) {
  cairo_t* cr = enter(ctm);
  append_path(cr, path);
  cairo_set_fill_rule(cr, style.even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  set_paint(cr, style.paint);
  cairo_fill(cr);
  cairo_restore(cr);
}

void CairoDevice::stroke_path(const Path& path, const Matrix& ctm, const StrokeStyle& style) {
  cairo_t* cr = enter(ctm);
  append_path(cr, path);
  set_stroke(cr, style);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CairoDevice::fill_glyphs(const GlyphRun& run, const Matrix& ctm, const FillStyle& style) {
  cairo_t* cr = enter(ctm);
  cairo_move_to(cr, run.x, run.y);
  pango_cairo_glyph_string_path(cr, run.font, run.glyphs);
  cairo_set_fill_rule(cr, style.even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  set_paint(cr, style.paint);
  cairo_fill(cr);
  cairo_restore(cr);
}

void CairoDevice::stroke_glyphs(const GlyphRun& run, const Matrix& ctm, const StrokeStyle& style) {
  cairo_t* cr = enter(ctm);
  cairo_move_to(cr, run.x, run.y);
  pango_cairo_glyph_string_path(cr, run.font, run.glyphs);
  set_stroke(cr, style);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CairoDevice::show_text_line(const TextLine& line, const Matrix& ctm) {
  cairo_t* cr = enter(ctm);
  cairo_move_to(cr, line.x, line.baseline);
  pango_cairo_show_layout_line(cr, line.line);
  cairo_restore(cr);
}

bool CairoDevice::takes_jpeg(const Bitmap& stand_in) {
  if (cairo_surface_get_type(surface_) != CAIRO_SURFACE_TYPE_PDF) return false;
  describe_picture_source(context(), stand_in.pixels, stand_in.bytes, stand_in.size, true, "");
  // A stand-in without the JPEG's bytes would draw black.
  const unsigned char* carried = nullptr;
  unsigned long carried_size = 0;
  cairo_surface_get_mime_data(stand_in.pixels, CAIRO_MIME_TYPE_JPEG, &carried, &carried_size);
  if (!carried) return false;
  described_ = stand_in.pixels;
  return true;
}

void CairoDevice::draw_image(const Bitmap& image, const Matrix& ctm) {
  cairo_t* cr = context();
  if (image.pixels != described_) {
    describe_picture_source(cr, image.pixels, image.bytes, image.size, image.as_decoded, image.variant);
  }
  described_ = nullptr;
  cr = enter(ctm);
  cairo_set_source_surface(cr, image.pixels, 0, 0);
  cairo_extend_t extend = CAIRO_EXTEND_REPEAT;
  if (!image.tiled) {
    // Stretched pictures keep their edges sharp instead of fading into transparency. A PDF
    // reader draws a picture's edges sharp itself, and there cairo would write a padded copy
    // of the pixels instead of the picture, its JPEG bytes and its identity lost.
    const bool on_pdf = cairo_surface_get_type(surface_) == CAIRO_SURFACE_TYPE_PDF;
    extend = on_pdf ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD;
  }
  cairo_pattern_set_extend(cairo_get_source(cr), extend);
  cairo_paint_with_alpha(cr, image.opacity);
  cairo_restore(cr);
}

bool CairoDevice::draw_metafile(const Metafile& metafile, const Matrix& ctm) {
  cairo_t* cr = enter(ctm);
  const bool drawn = draw_wmf_as_vectors(cr, metafile.bytes, metafile.size, metafile.width, metafile.height,
                                         metafile.bitmap_width, metafile.bitmap_height);
  cairo_restore(cr);
  return drawn;
}

void CairoDevice::push_clip(const Path& path, const Matrix& ctm, bool even_odd) {
  cairo_t* cr = enter(ctm);
  append_path(cr, path);
  cairo_set_fill_rule(cr, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
  // The saved state stays until pop_clip; the matrix is each call's own.
  cairo_identity_matrix(cr);
  nesting_.push_back(Nesting::clip);
}

void CairoDevice::pop_clip() {
  if (nesting_.empty()) {
    if (lost_ > 0) --lost_;
    return;
  }
  if (nesting_.back() != Nesting::clip) return;
  nesting_.pop_back();
  cairo_restore(context());
}

void CairoDevice::begin_group(double opacity) {
  cairo_t* cr = context();
  cairo_push_group(cr);
  nesting_.push_back(Nesting::group);
  group_opacity_.push_back(opacity);
}

void CairoDevice::end_group() {
  if (nesting_.empty()) {
    if (lost_ > 0) --lost_;
    return;
  }
  if (nesting_.back() != Nesting::group) return;
  nesting_.pop_back();
  const double opacity = group_opacity_.back();
  group_opacity_.pop_back();
  cairo_t* cr = context();
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, opacity);
}

void CairoDevice::begin_structure(const std::string& role, const std::string& attributes) {
  // cairo 1.16 writes no attribute of a structure element: a figure's text goes to the canvas.
  if (role == "Figure" && canvas_) canvas_->note_figure(tag_attribute_value(attributes, "alt"));
  cairo_tag_begin(context(), role.c_str(), attributes.c_str());
  structures_.push_back(role);
}

void CairoDevice::end_structure() {
  if (structures_.empty()) return;
  cairo_tag_end(context(), structures_.back().c_str());
  structures_.pop_back();
}

void CairoDevice::link(const Box& area, const LinkTarget& target) {
  std::string attributes =
      "rect=[" + number(area.x) + ' ' + number(area.y) + ' ' + number(area.width) + ' ' + number(area.height) + "] ";
  if (const auto* uri = std::get_if<UriTarget>(&target)) {
    attributes += "uri=" + tag_attribute_string(uri_for_pdf(uri->uri));
  } else if (const auto* page = std::get_if<PageTarget>(&target)) {
    attributes += "page=" + std::to_string(page->page) + " pos=[" + number(page->x) + ' ' + number(page->y) + ']';
  }
  cairo_t* cr = context();
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_tag_begin(cr, CAIRO_TAG_LINK, attributes.c_str());
  // cairo 1.16 writes a link only when something is drawn inside its tag, even with its area
  // given: a line of no length is, and draws nothing (nor is it written in the page).
  cairo_move_to(cr, area.x, area.y);
  cairo_line_to(cr, area.x, area.y);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_tag_end(cr, CAIRO_TAG_LINK);
  cairo_restore(cr);
}

// cairo 1.16 writes no marked content but structure elements and links: what is drawn outside
// every structure element is left out of the structure tree already, which is what a reader
// of the tags does with an artifact.
void CairoDevice::begin_artifact() {}
void CairoDevice::end_artifact() {}

}  // namespace pubserver
