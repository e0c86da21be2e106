#include "graphic_style_properties.h"

#include "properties.h"

#include <algorithm>
#include <cmath>

namespace pubserver {

namespace {

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

Gradient read_gradient(const librevenge::RVNGPropertyList& list) {
  Gradient gradient;
  const std::string style = text(list, "draw:style");
  if (style == "axial") {
    gradient.kind = Gradient::Kind::axial;
  } else if (style == "radial" || style == "ellipsoid" || style == "square" || style == "rectangular") {
    gradient.kind = Gradient::Kind::radial;
  }
  gradient.angle_degrees = number(list, "draw:angle").value_or(0);
  gradient.centre_x = clamp01(number(list, "svg:cx").value_or(number(list, "draw:cx").value_or(0.5)));
  gradient.centre_y = clamp01(number(list, "svg:cy").value_or(number(list, "draw:cy").value_or(0.5)));
  // libmspub names Publisher's shadings from the centre and along the shape apart, with the
  // corner the shading starts from when it is one; its linear gradient would draw them as bands.
  const std::string shade = text(list, "libmspub:shade");
  if (shade == "center" || shade == "shape") {
    gradient.kind = Gradient::Kind::rectangular;
    const std::string corner = text(list, "libmspub:shade-ref-point");
    gradient.centre_x = corner == "top-left" || corner == "bottom-left" ? 0 : corner.empty() ? 0.5 : 1;
    gradient.centre_y = corner == "top-left" || corner == "top-right" ? 0 : corner.empty() ? 0.5 : 1;
  }

  if (const librevenge::RVNGPropertyListVector* stops = list.child("svg:linearGradient")
                                                            ? list.child("svg:linearGradient")
                                                            : list.child("librevenge:gradient")) {
    for (unsigned long i = 0; i < stops->count(); ++i) {
      const librevenge::RVNGPropertyList& entry = (*stops)[i];
      const std::optional<Rgb> stop_colour = colour(entry, "svg:stop-color");
      if (!stop_colour) continue;
      gradient.stops.push_back({clamp01(number(entry, "svg:offset").value_or(0)), *stop_colour,
                                clamp01(number(entry, "svg:stop-opacity").value_or(1))});
    }
  }
  if (gradient.stops.size() == 1) {
    // libmspub gives a gradient whose colours are one entry of the file's list of shades (a
    // page background of dbo1001's poster) as that one stop: the shape is filled with it,
    // where the fallback below would shade it from white to black.
    gradient.stops.push_back(gradient.stops.front());
    gradient.stops.front().offset = 0;
    gradient.stops.back().offset = 1;
  }
  if (gradient.stops.size() < 2) {
    gradient.stops.clear();
    const Rgb start = colour(list, "draw:start-color").value_or(Rgb{1, 1, 1});
    const Rgb end = colour(list, "draw:end-color").value_or(Rgb{0, 0, 0});
    gradient.stops.push_back({0, start, clamp01(number(list, "librevenge:start-opacity").value_or(1))});
    gradient.stops.push_back({1, end, clamp01(number(list, "librevenge:end-opacity").value_or(1))});
  }
  std::stable_sort(gradient.stops.begin(), gradient.stops.end(),
                   [](const GradientStop& a, const GradientStop& b) { return a.offset < b.offset; });
  return gradient;
}

std::vector<double> read_dashes(const librevenge::RVNGPropertyList& list, double width) {
  // librevenge describes a dash as dots1 marks of dots1-length, dots2 marks of
  // dots2-length, separated by distance; lengths given as percent are of the line width.
  const double unit = std::max(width, 0.75);
  auto dash_length = [&](const char* name) {
    const librevenge::RVNGProperty* property = list[name];
    if (!property) return unit;
    if (property->getUnit() == librevenge::RVNG_PERCENT) return std::max(property->getDouble(), 0.01) * unit;
    return std::max(length_points_or(list, name, unit), 0.1);
  };
  const int dots1 = std::clamp(static_cast<int>(number(list, "draw:dots1").value_or(1)), 0, 16);
  const int dots2 = std::clamp(static_cast<int>(number(list, "draw:dots2").value_or(0)), 0, 16);
  const double gap = dash_length("draw:distance");
  std::vector<double> dashes;
  for (int i = 0; i < dots1; ++i) {
    dashes.push_back(dash_length("draw:dots1-length"));
    dashes.push_back(gap);
  }
  for (int i = 0; i < dots2; ++i) {
    dashes.push_back(dash_length("draw:dots2-length"));
    dashes.push_back(gap);
  }
  return dashes;
}

}  // namespace

bool has_own_style(const librevenge::RVNGPropertyList& list) {
  return list["draw:fill"] != nullptr || list["draw:stroke"] != nullptr;
}

GraphicStyle read_graphic_style(const librevenge::RVNGPropertyList& list) {
  GraphicStyle style;
  const std::string fill = text(list, "draw:fill");
  if (fill == "solid") {
    style.fill = GraphicStyle::Fill::solid;
  } else if (fill == "gradient") {
    style.fill = GraphicStyle::Fill::gradient;
    style.gradient = read_gradient(list);
  } else if (fill == "bitmap" && list["draw:fill-image"]) {
    style.fill = GraphicStyle::Fill::bitmap;
    style.picture.data = binary_data(list, "draw:fill-image");
    style.picture.mime_type = text(list, "librevenge:mime-type");
    style.picture.rotation_degrees = number(list, "librevenge:rotate").value_or(0);
    // libmspub says a picture is stretched over its shape and says nothing of a texture or
    // a pattern, which Publisher tiles.
    style.picture.tiled = text(list, "style:repeat") != "stretch";
    // libmspub passes a recoloured picture as a greyscale one with the colour in draw:red,
    // draw:green and draw:blue.
    const auto red = number(list, "draw:red");
    const auto green = number(list, "draw:green");
    const auto blue = number(list, "draw:blue");
    if (text(list, "draw:color-mode") == "greyscale" && red && green && blue) {
      style.picture.recolour = Rgb{clamp01(*red), clamp01(*green), clamp01(*blue)};
    }
  }
  style.fill_colour = colour(list, "draw:fill-color").value_or(Rgb{1, 1, 1});
  style.fill_opacity = clamp01(number(list, "draw:opacity").value_or(1));
  style.even_odd = text(list, "svg:fill-rule") == "evenodd";

  const std::string stroke = text(list, "draw:stroke");
  style.stroke = stroke == "solid" || stroke == "dash";
  style.stroke_colour = colour(list, "svg:stroke-color").value_or(Rgb{0, 0, 0});
  style.stroke_opacity = clamp01(number(list, "svg:stroke-opacity").value_or(1));
  style.stroke_width = std::clamp(length_points_or(list, "svg:stroke-width", 0), 0.0, 1000.0);
  if (stroke == "dash") style.dashes = read_dashes(list, style.stroke_width);

  // libmspub hands over the shadows a plain offset draws, and leaves out the others.
  if (text(list, "draw:shadow") == "visible") {
    constexpr double farthest = 1000;  // points; a shadow farther off is damage
    Shadow shadow;
    shadow.offset_x = std::clamp(length_points_or(list, "draw:shadow-offset-x", 0), -farthest, farthest);
    shadow.offset_y = std::clamp(length_points_or(list, "draw:shadow-offset-y", 0), -farthest, farthest);
    shadow.colour = colour(list, "draw:shadow-color").value_or(Rgb{0.5, 0.5, 0.5});
    shadow.opacity = clamp01(number(list, "draw:shadow-opacity").value_or(1));
    if (shadow.opacity > 0 && (shadow.offset_x != 0 || shadow.offset_y != 0)) style.shadow = shadow;
  }
  return style;
}

}  // namespace pubserver
