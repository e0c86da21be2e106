#include "shape_painting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arrowheads.h"
#include "picture.h"
#include "picture_resolution.h"
#include "render/paint/wmf/wmf_player.h"

namespace pubserver {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double thinnest_line = 0.5;

struct PatternRelease {
  void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternRelease>;

void add_stop(cairo_pattern_t* pattern, double offset, const GradientStop& stop) {
  cairo_pattern_add_color_stop_rgba(pattern, std::clamp(offset, 0.0, 1.0), stop.colour.red, stop.colour.green,
                                    stop.colour.blue, stop.opacity);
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
  const double cx = box.x + box.width / 2;
  const double cy = box.y + box.height / 2;
  if (gradient.kind == Gradient::Kind::rectangular && !gradient.stops.empty()) return rectangular_pattern(gradient, box);
  if (gradient.kind == Gradient::Kind::radial) {
    const double centre_x = box.x + gradient.centre_x * box.width;
    const double centre_y = box.y + gradient.centre_y * box.height;
    const double reach_x = std::max(centre_x - box.x, box.right() - centre_x);
    const double reach_y = std::max(centre_y - box.y, box.bottom() - centre_y);
    PatternPtr pattern(
        cairo_pattern_create_radial(centre_x, centre_y, 0, centre_x, centre_y, std::hypot(reach_x, reach_y)));
    // The start colour is on the outside, the end colour at the centre.
    for (auto stop = gradient.stops.rbegin(); stop != gradient.stops.rend(); ++stop) add_stop(pattern.get(), 1 - stop->offset, *stop);
    return pattern;
  }
  // At 0 degrees the gradient runs from the top down; the angle turns it counter-clockwise.
  const double angle = gradient.angle_degrees * pi / 180.0;
  const double dx = std::sin(angle);
  const double dy = std::cos(angle);
  const double reach = std::fabs(box.width / 2 * dx) + std::fabs(box.height / 2 * dy);
  PatternPtr pattern(cairo_pattern_create_linear(cx - dx * reach, cy - dy * reach, cx + dx * reach, cy + dy * reach));
  if (gradient.kind == Gradient::Kind::axial) {
    // The start colour at both edges, the end colour along the middle.
    for (auto stop = gradient.stops.rbegin(); stop != gradient.stops.rend(); ++stop) add_stop(pattern.get(), (1 - stop->offset) / 2, *stop);
    for (const GradientStop& stop : gradient.stops) add_stop(pattern.get(), (1 + stop.offset) / 2, stop);
  } else {
    for (const GradientStop& stop : gradient.stops) add_stop(pattern.get(), stop.offset, stop);
  }
  return pattern;
}

Box path_extents(cairo_t* cr) {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  return {x1, y1, x2 - x1, y2 - y1};
}

// The unturned frame of a turned picture: the path's outline is the frame already turned,
// so the frame is its size measured along the picture's own axes.
Box unturned_frame(cairo_t* cr, double rotation_degrees) {
  const Box outer = path_extents(cr);
  const double angle = std::fmod(rotation_degrees, 360.0) * pi / 180.0;
  if (!std::isfinite(angle) || std::fabs(std::sin(angle)) < 1e-6) return outer;
  const double cx = outer.x + outer.width / 2;
  const double cy = outer.y + outer.height / 2;
  cairo_matrix_t turn;
  cairo_matrix_init_translate(&turn, cx, cy);
  cairo_matrix_rotate(&turn, -angle);
  cairo_matrix_translate(&turn, -cx, -cy);
  double min_x = HUGE_VAL;
  double min_y = HUGE_VAL;
  double max_x = -HUGE_VAL;
  double max_y = -HUGE_VAL;
  cairo_path_t* path = cairo_copy_path(cr);
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    for (int j = 1; j < path->data[i].header.length; ++j) {
      double x = path->data[i + j].point.x;
      double y = path->data[i + j].point.y;
      cairo_matrix_transform_point(&turn, &x, &y);
      min_x = std::min(min_x, x);
      min_y = std::min(min_y, y);
      max_x = std::max(max_x, x);
      max_y = std::max(max_y, y);
    }
  }
  cairo_path_destroy(path);
  if (!(max_x > min_x) || !(max_y > min_y)) return outer;
  return {min_x, min_y, max_x - min_x, max_y - min_y};
}

void fill_with_picture(cairo_t* cr, const GraphicStyle& style, const Box& page) {
  const Box frame = unturned_frame(cr, style.picture.rotation_degrees);
  // The outline stays the current path, for the line drawn on it after the picture.
  cairo_path_t* outline = cairo_copy_path(cr);
  cairo_save(cr);
  cairo_clip(cr);
  draw_picture(cr, style.picture, frame, page);
  cairo_restore(cr);
  cairo_new_path(cr);
  cairo_append_path(cr, outline);
  cairo_path_destroy(outline);
}

}  // namespace

bool frame_is_absurd(const Box& frame, const Box& page) {
  const double limit = max_frame_to_page * std::max(page.width, page.height);
  return !(frame.width <= limit && frame.height <= limit) || !std::isfinite(frame.x) || !std::isfinite(frame.y) ||
         frame.x > page.right() + limit || frame.y > page.bottom() + limit || frame.right() < page.x - limit ||
         frame.bottom() < page.y - limit;
}

namespace {

void recolour_picture(cairo_surface_t* image, const Rgb& colour) {
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const bool has_alpha = cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32;
  if (!data || (!has_alpha && cairo_image_surface_get_format(image) != CAIRO_FORMAT_RGB24)) return;
  const double target[3] = {colour.red, colour.green, colour.blue};
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = row[x];
      const uint32_t alpha = has_alpha ? pixel >> 24 : 255;
      if (alpha == 0) continue;
      // Premultiplied channels: the lightness of the colour itself is their ratio to alpha.
      const double lightness = (0.299 * ((pixel >> 16) & 0xff) + 0.587 * ((pixel >> 8) & 0xff) + 0.114 * (pixel & 0xff)) / alpha;
      uint32_t out = has_alpha ? alpha << 24 : pixel & 0xff000000;
      for (int channel = 0; channel < 3; ++channel) {
        const double value = target[channel] + (1 - target[channel]) * std::clamp(lightness, 0.0, 1.0);
        out |= static_cast<uint32_t>(std::lround(value * alpha)) << (16 - 8 * channel);
      }
      row[x] = out;
    }
  }
  cairo_surface_mark_dirty(image);
}

// A picture's pixels of exactly `colour` made transparent, on a copy with an alpha channel
// where the picture has none.
SurfacePtr clear_colour(SurfacePtr image, const Rgb& colour) {
  const cairo_format_t format = cairo_image_surface_get_format(image.get());
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return image;
  const int width = cairo_image_surface_get_width(image.get());
  const int height = cairo_image_surface_get_height(image.get());
  if (format == CAIRO_FORMAT_RGB24) {
    SurfacePtr with_alpha(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(with_alpha.get()) != CAIRO_STATUS_SUCCESS) return image;
    cairo_t* cr = cairo_create(with_alpha.get());
    cairo_set_source_surface(cr, image.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    image = std::move(with_alpha);
  }
  cairo_surface_flush(image.get());
  unsigned char* data = cairo_image_surface_get_data(image.get());
  if (!data) return image;
  const int stride = cairo_image_surface_get_stride(image.get());
  const auto byte = [](double channel) { return static_cast<uint32_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255)); };
  // Only a pixel drawn whole can be exactly the colour: its channels are not premultiplied.
  const uint32_t opaque = 0xff000000u | byte(colour.red) << 16 | byte(colour.green) << 8 | byte(colour.blue);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      if (row[x] == opaque) row[x] = 0;
    }
  }
  cairo_surface_mark_dirty(image.get());
  return image;
}

}  // namespace

void draw_picture(cairo_t* cr, const Picture& picture, const Box& frame, const Box& page) {
  if (frame.empty() || frame_is_absurd(frame, page)) return;
  // The frame, turned clockwise as libmspub turns the outline the picture fills, becomes
  // the drawing's space from (0, 0) to (frame.width, frame.height).
  auto enter_frame = [&] {
    cairo_save(cr);
    cairo_translate(cr, frame.x + frame.width / 2, frame.y + frame.height / 2);
    cairo_rotate(cr, picture.rotation_degrees * pi / 180.0);
    cairo_translate(cr, -frame.width / 2, -frame.height / 2);
    cairo_rectangle(cr, 0, 0, frame.width, frame.height);
    cairo_clip(cr);
  };
  const unsigned char* data = picture.data.getDataBuffer();
  const std::size_t size = picture.data.size();
  // A cropped picture is drawn whole over a larger frame, of which the frame shows its part.
  const PictureCrop crop = picture.tiled ? PictureCrop{} : picture.crop;
  const double whole_width = frame.width / (1 - crop.left - crop.right);
  const double whole_height = frame.height / (1 - crop.top - crop.bottom);
  if (!std::isfinite(whole_width) || !std::isfinite(whole_height) || whole_width <= 0 || whole_height <= 0) return;
  const int max_width = std::clamp(static_cast<int>(whole_width / 72 * picture_dots_per_inch), 1, max_picture_pixels);
  const int max_height = std::clamp(static_cast<int>(whole_height / 72 * picture_dots_per_inch), 1, max_picture_pixels);
  // Tiles and recolouring work on the picture's pixels, so those metafiles stay bitmaps.
  if (!picture.tiled && !picture.recolour && !picture.transparent_colour && data &&
      sniff_picture_format(data, size) == PictureFormat::wmf) {
    enter_frame();
    cairo_translate(cr, -crop.left * whole_width, -crop.top * whole_height);
    // A partly transparent metafile is drawn whole, then shown at its opacity: its shapes
    // overlap, and each at that opacity would show the ones beneath.
    if (picture.opacity < 1) cairo_push_group(cr);
    const bool drawn = draw_wmf_as_vectors(cr, data, size, whole_width, whole_height, max_width, max_height);
    if (picture.opacity < 1) {
      cairo_pop_group_to_source(cr);
      if (drawn) cairo_paint_with_alpha(cr, std::clamp(picture.opacity, 0.0, 1.0));
    }
    cairo_restore(cr);
    if (drawn) return;
  }
  const bool on_pdf = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_PDF;
  // A tile, a recoloured picture or one with a transparent colour is drawn from its pixels:
  // only a picture stretched over its frame whole is carried as its own bytes.
  const bool as_decoded = !picture.recolour && !picture.tiled && !picture.transparent_colour;
  SurfacePtr image = on_pdf && as_decoded ? jpeg_stand_in(data, size, max_width, max_height) : nullptr;
  if (image) {
    describe_picture_source(cr, image.get(), data, size, true, "");
    // A stand-in without the JPEG's bytes would draw black.
    const unsigned char* carried = nullptr;
    unsigned long carried_size = 0;
    cairo_surface_get_mime_data(image.get(), CAIRO_MIME_TYPE_JPEG, &carried, &carried_size);
    if (!carried) image.reset();
  }
  const bool stands_in = image != nullptr;
  if (!image) image = decode_picture(data, size, max_width, max_height);
  if (!image) return;
  const int width = cairo_image_surface_get_width(image.get());
  const int height = cairo_image_surface_get_height(image.get());
  if (width <= 0 || height <= 0) return;
  std::string variant;
  // The colour is matched on the picture's own pixels, before it is recoloured.
  if (picture.transparent_colour) {
    image = clear_colour(std::move(image), *picture.transparent_colour);
    variant = "transparent " + std::to_string(picture.transparent_colour->red) + ' ' +
              std::to_string(picture.transparent_colour->green) + ' ' + std::to_string(picture.transparent_colour->blue) + ' ';
  }
  if (picture.recolour) {
    recolour_picture(image.get(), *picture.recolour);
    variant += "recoloured " + std::to_string(picture.recolour->red) + ' ' + std::to_string(picture.recolour->green) +
              ' ' + std::to_string(picture.recolour->blue);
  }
  if (!stands_in) describe_picture_source(cr, image.get(), data, size, as_decoded, variant);

  enter_frame();
  if (picture.tiled) {
    // Publisher tiles a picture at the size it says it is; one that says nothing keeps its
    // pixels at the decoding resolution.
    const std::optional<PictureSize> tile = picture_size_in_points(data, size);
    const double scale_x = (tile ? tile->width / width : 72.0 / picture_dots_per_inch) * picture.tile_scale.x;
    const double scale_y = (tile ? tile->height / height : 72.0 / picture_dots_per_inch) * picture.tile_scale.y;
    cairo_scale(cr, scale_x, scale_y);
    cairo_set_source_surface(cr, image.get(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  } else {
    cairo_translate(cr, -crop.left * whole_width, -crop.top * whole_height);
    cairo_scale(cr, whole_width / width, whole_height / height);
    cairo_set_source_surface(cr, image.get(), 0, 0);
    // Stretched pictures keep their edges sharp instead of fading into transparency. A PDF
    // reader draws a picture's edges sharp itself, and there cairo would write a padded copy
    // of the pixels instead of the picture, its JPEG bytes and its identity lost.
    cairo_pattern_set_extend(cairo_get_source(cr), on_pdf ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD);
  }
  cairo_paint_with_alpha(cr, std::clamp(picture.opacity, 0.0, 1.0));
  cairo_restore(cr);
}

namespace {

// The shadow of the current path, which stays: filled where the shape is filled (a picture
// is), else stroked as its line is.
void paint_shadow(cairo_t* cr, const GraphicStyle& style, bool fill) {
  const Shadow& shadow = *style.shadow;
  const bool filled = fill && style.fill != GraphicStyle::Fill::none;
  if (!filled && !style.stroke) return;
  cairo_path_t* outline = cairo_copy_path(cr);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_translate(cr, shadow.offset_x, shadow.offset_y);
  cairo_append_path(cr, outline);
  cairo_set_source_rgba(cr, shadow.colour.red, shadow.colour.green, shadow.colour.blue, shadow.opacity);
  if (filled) {
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, std::max(style.stroke_width, thinnest_line));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    if (!style.dashes.empty()) cairo_set_dash(cr, style.dashes.data(), static_cast<int>(style.dashes.size()), 0);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  cairo_new_path(cr);
  cairo_append_path(cr, outline);
  cairo_path_destroy(outline);
}

}  // namespace

void paint_current_path(cairo_t* cr, const GraphicStyle& style, bool fill, const Box& page) {
  cairo_set_fill_rule(cr, style.even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  if (style.shadow) paint_shadow(cr, style, fill);
  if (fill) {
    switch (style.fill) {
      case GraphicStyle::Fill::none:
        break;
      case GraphicStyle::Fill::solid:
        cairo_set_source_rgba(cr, style.fill_colour.red, style.fill_colour.green, style.fill_colour.blue,
                              style.fill_opacity);
        cairo_fill_preserve(cr);
        break;
      case GraphicStyle::Fill::gradient: {
        const Box box = path_extents(cr);
        if (!box.empty()) {
          PatternPtr pattern = gradient_pattern(style.gradient, box);
          cairo_set_source(cr, pattern.get());
          cairo_fill_preserve(cr);
        }
        break;
      }
      case GraphicStyle::Fill::bitmap:
        fill_with_picture(cr, style, page);
        break;
    }
  }
  if (style.stroke) {
    cairo_set_source_rgba(cr, style.stroke_colour.red, style.stroke_colour.green, style.stroke_colour.blue,
                          style.stroke_opacity);
    cairo_set_line_width(cr, std::max(style.stroke_width, thinnest_line));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    if (!style.dashes.empty()) {
      cairo_set_dash(cr, style.dashes.data(), static_cast<int>(style.dashes.size()), 0);
    }
    cairo_stroke_preserve(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    draw_arrowheads(cr, style);
  }
  cairo_new_path(cr);
}

}  // namespace pubserver
