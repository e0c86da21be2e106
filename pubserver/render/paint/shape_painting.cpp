#include "shape_painting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arrowheads.h"
#include "cairo_geometry.h"
#include "picture.h"
#include "picture_cache.h"
#include "picture_resolution.h"

namespace pubserver {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double thinnest_line = 0.5;

// The unturned frame of a turned picture: the path's outline is the frame already turned,
// so the frame is its size measured along the picture's own axes.
Box unturned_frame(const Path& path, double rotation_degrees) {
  const Box outer = path_extents(path);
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
  for (const PathSegment& segment : as_cairo_holds(path)) {
    const int count = segment.kind == PathSegment::Kind::curve_to ? 3 : segment.kind == PathSegment::Kind::close ? 0 : 1;
    for (int j = 0; j < count; ++j) {
      double x = segment.points[2 * j];
      double y = segment.points[2 * j + 1];
      cairo_matrix_transform_point(&turn, &x, &y);
      min_x = std::min(min_x, x);
      min_y = std::min(min_y, y);
      max_x = std::max(max_x, x);
      max_y = std::max(max_y, y);
    }
  }
  if (!(max_x > min_x) || !(max_y > min_y)) return outer;
  return {min_x, min_y, max_x - min_x, max_y - min_y};
}

}  // namespace

namespace {

// Maps lightness onto a ramp from `colour` to white and keeps each pixel's alpha: black becomes
// the colour, white stays white, and mid grey under pure red becomes (1, 0.5, 0.5). The pixels are
// changed in place, hence the flush before and the dirty mark after.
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
      // A fully transparent pixel has no colour to change, and its alpha would be a zero divisor
      // below.
      if (alpha == 0) continue;
      // Premultiplied channels: the lightness of the colour itself is their ratio to alpha.
      const double lightness = (0.299 * ((pixel >> 16) & 0xff) + 0.587 * ((pixel >> 8) & 0xff) + 0.114 * (pixel & 0xff)) / alpha;
      uint32_t out = has_alpha ? alpha << 24 : pixel & 0xff000000;
      for (int channel = 0; channel < 3; ++channel) {
        // The result is multiplied by alpha again when stored. Channels of 64 at alpha 128 have
        // lightness 0.5; a target of 0 stores 64 and a target of 1 stores 128.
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

void draw_picture(DrawingDevice& device, const Picture& picture, const Box& frame, const Box& page) {
  if (frame.empty() || frame_is_absurd(frame, page)) return;
  // The frame, turned clockwise as libmspub turns the outline the picture fills, becomes
  // the drawing's space from (0, 0) to (frame.width, frame.height), which clips it.
  const Matrix in_frame = Matrix{}
                              .translated(frame.x + frame.width / 2, frame.y + frame.height / 2)
                              .rotated(picture.rotation_degrees * pi / 180.0)
                              .translated(-frame.width / 2, -frame.height / 2);
  const Path clip = rectangle_path({0, 0, frame.width, frame.height}, in_frame);
  const unsigned char* data = picture.data.getDataBuffer();
  const std::size_t size = picture.data.size();
  // A cropped picture is drawn whole over a larger frame, of which the frame shows its part.
  const PictureCrop crop = picture.tiled ? PictureCrop{} : picture.crop;
  const double whole_width = frame.width / (1 - crop.left - crop.right);
  const double whole_height = frame.height / (1 - crop.top - crop.bottom);
  if (!std::isfinite(whole_width) || !std::isfinite(whole_height) || whole_width <= 0 || whole_height <= 0) return;
  const int max_width = std::clamp(static_cast<int>(whole_width / 72 * picture_dots_per_inch), 1, max_picture_pixels);
  const int max_height = std::clamp(static_cast<int>(whole_height / 72 * picture_dots_per_inch), 1, max_picture_pixels);
  const Matrix whole = in_frame.translated(-crop.left * whole_width, -crop.top * whole_height);
  // Tiles and recolouring work on the picture's pixels, so those metafiles stay bitmaps.
  if (!picture.tiled && !picture.recolour && !picture.transparent_colour && data &&
      sniff_picture_format(data, size) == PictureFormat::wmf) {
    device.push_clip(clip, in_frame, false);
    // A partly transparent metafile is drawn whole, then shown at its opacity: its shapes
    // overlap, and each at that opacity would show the ones beneath.
    const bool translucent = picture.opacity < 1;
    if (translucent) device.begin_group(std::clamp(picture.opacity, 0.0, 1.0));
    const bool drawn = device.draw_metafile({data, size, whole_width, whole_height, max_width, max_height}, whole);
    if (translucent) device.end_group();
    device.pop_clip();
    if (drawn) return;
  }
  // A tile, a recoloured picture or one with a transparent colour is drawn from its pixels:
  // only a picture stretched over its frame whole is carried as its own bytes, and a JPEG
  // carried so need not be decoded.
  const bool as_decoded = !picture.recolour && !picture.tiled && !picture.transparent_colour;
  SurfacePtr image = as_decoded ? jpeg_stand_in(data, size, max_width, max_height) : nullptr;
  if (image && !device.takes_jpeg({image.get(), data, size, true, false, ""})) image.reset();
  // Pixels recoloured or cleared of a colour are this drawing's own; others are shared with
  // every drawing of the same picture.
  const bool pixels_changed = picture.recolour || picture.transparent_colour;
  if (!image) {
    image = pixels_changed ? decode_picture(data, size, max_width, max_height)
                           : decode_picture_shared(data, size, max_width, max_height);
  }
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
  Bitmap drawn{image.get(), data, size, as_decoded, picture.tiled, variant, std::clamp(picture.opacity, 0.0, 1.0)};
  device.push_clip(clip, in_frame, false);
  if (picture.tiled) {
    // Publisher tiles a picture at the size it says it is; one that says nothing keeps its
    // pixels at the decoding resolution.
    const std::optional<PictureSize> tile = picture_size_in_points(data, size);
    const double scale_x = (tile ? tile->width / width : 72.0 / picture_dots_per_inch) * picture.tile_scale.x;
    const double scale_y = (tile ? tile->height / height : 72.0 / picture_dots_per_inch) * picture.tile_scale.y;
    device.draw_image(drawn, in_frame.scaled(scale_x, scale_y));
  } else {
    device.draw_image(drawn, whole.scaled(whole_width / width, whole_height / height));
  }
  device.pop_clip();
}

namespace {

// The shadow of a shape: filled where the shape is filled (a picture is), else stroked as its
// line is.
void paint_shadow(DrawingDevice& device, const Path& path, const GraphicStyle& style, bool fill) {
  const Shadow& shadow = *style.shadow;
  const bool filled = fill && style.fill != GraphicStyle::Fill::none;
  if (!filled && !style.stroke) return;
  const Matrix offset = Matrix{}.translated(shadow.offset_x, shadow.offset_y);
  if (filled) {
    device.fill_path(path, offset, {SolidPaint{shadow.colour, shadow.opacity}, style.even_odd});
  } else {
    device.stroke_path(path, offset,
                       {shadow.colour, shadow.opacity, std::max(style.stroke_width, thinnest_line),
                        StrokeStyle::Join::miter, style.dashes});
  }
}

}  // namespace

void paint_path(DrawingDevice& device, const Path& path, const GraphicStyle& style, bool fill, const Box& page) {
  if (style.shadow) paint_shadow(device, path, style, fill);
  if (fill) {
    switch (style.fill) {
      case GraphicStyle::Fill::none:
        break;
      case GraphicStyle::Fill::solid:
        device.fill_path(path, {}, {SolidPaint{style.fill_colour, style.fill_opacity}, style.even_odd});
        break;
      case GraphicStyle::Fill::gradient: {
        const Box box = path_extents(path);
        if (!box.empty()) device.fill_path(path, {}, {GradientPaint{style.gradient, box}, style.even_odd});
        break;
      }
      case GraphicStyle::Fill::bitmap:
        device.push_clip(path, {}, style.even_odd);
        draw_picture(device, style.picture, unturned_frame(path, style.picture.rotation_degrees), page);
        device.pop_clip();
        break;
    }
  }
  if (style.stroke) {
    device.stroke_path(path, {},
                       {style.stroke_colour, style.stroke_opacity, std::max(style.stroke_width, thinnest_line),
                        StrokeStyle::Join::miter, style.dashes});
    draw_arrowheads(device, path, style);
  }
}

}  // namespace pubserver
