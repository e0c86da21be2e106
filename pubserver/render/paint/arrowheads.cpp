#include "arrowheads.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "cairo_geometry.h"

namespace pubserver {

namespace {

constexpr double thinnest_line = 0.5;

struct Point {
  double x = 0;
  double y = 0;
};

// An end of a line: its tip, and the unit direction the line arrives at it in.
struct LineEnd {
  Point tip;
  double dx = 0;
  double dy = 0;
};

std::optional<LineEnd> end_towards(Point tip, Point from) {
  const double length = std::hypot(tip.x - from.x, tip.y - from.y);
  if (!(length > 1e-9) || !std::isfinite(length)) return std::nullopt;
  return LineEnd{tip, (tip.x - from.x) / length, (tip.y - from.y) / length};
}

// The points of the path's first piece in order, curves by their control points (whose first
// and last give the tangents at the curve's ends). A piece closed is taken open: libmspub
// gives a line as a path there and back.
std::vector<Point> points_of(const Path& path) {
  std::vector<Point> points;
  for (const PathSegment& segment : path) {
    if (segment.kind == PathSegment::Kind::close || (segment.kind == PathSegment::Kind::move_to && !points.empty())) break;
    const int count = segment.kind == PathSegment::Kind::curve_to ? 3 : 1;
    for (int j = 0; j < count; ++j) points.push_back({segment.points[2 * j], segment.points[2 * j + 1]});
  }
  return points;
}

Path polygon(std::initializer_list<Point> points, bool closed) {
  Path path;
  for (const Point& p : points) {
    PathSegment segment;
    segment.kind = path.empty() ? PathSegment::Kind::move_to : PathSegment::Kind::line_to;
    segment.points = {p.x, p.y, 0, 0, 0, 0};
    path.push_back(segment);
  }
  if (closed) path.push_back(PathSegment{PathSegment::Kind::close, {}});
  return path;
}

// Publisher's three sizes, narrow (short), medium and wide (long), in line widths.
double size_factor(int size) { return size <= 0 ? 2.0 : size == 1 ? 3.0 : 5.0; }

void draw_one(DrawingDevice& device, const Arrowhead& arrow, const LineEnd& end, double line_width,
              const GraphicStyle& style) {
  const double length = size_factor(arrow.length) * line_width;
  const double half_width = size_factor(arrow.width) * line_width / 2;
  // Along the line (back from the tip) and across it.
  const auto at = [&](double back, double across) {
    return Point{end.tip.x - end.dx * back - end.dy * across, end.tip.y - end.dy * back + end.dx * across};
  };
  const FillStyle fill{SolidPaint{style.stroke_colour, style.stroke_opacity}, style.even_odd};
  switch (arrow.kind) {
    case Arrowhead::Kind::none:
      return;
    case Arrowhead::Kind::triangle:
      device.fill_path(polygon({end.tip, at(length, half_width), at(length, -half_width)}, true), {}, fill);
      return;
    case Arrowhead::Kind::stealth:
      device.fill_path(polygon({end.tip, at(length, half_width), at(length * 0.6, 0), at(length, -half_width)}, true),
                       {}, fill);
      return;
    case Arrowhead::Kind::diamond:
      device.fill_path(polygon({at(-length / 2, 0), at(0, half_width), at(length / 2, 0), at(0, -half_width)}, true),
                       {}, fill);
      return;
    case Arrowhead::Kind::oval: {
      MeasuringContext measure;
      cairo_t* cr = measure.get();
      cairo_translate(cr, end.tip.x, end.tip.y);
      cairo_rotate(cr, std::atan2(end.dy, end.dx));
      cairo_scale(cr, length / 2, half_width);
      cairo_arc(cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
      device.fill_path(measure.take_path(), {}, fill);
      return;
    }
    case Arrowhead::Kind::open:
      device.stroke_path(polygon({at(length, half_width), end.tip, at(length, -half_width)}, false), {},
                         {style.stroke_colour, style.stroke_opacity, line_width});
      return;
  }
}

}  // namespace

void draw_arrowheads(DrawingDevice& device, const Path& path, const GraphicStyle& style) {
  if (style.start_arrow.kind == Arrowhead::Kind::none && style.end_arrow.kind == Arrowhead::Kind::none) return;
  const std::vector<Point> points = points_of(as_cairo_holds(path));
  std::optional<LineEnd> start;
  std::optional<LineEnd> end;
  // The nearest point that differs from each end gives its direction.
  for (std::size_t i = 1; i < points.size() && !start; ++i) start = end_towards(points.front(), points[i]);
  for (std::size_t i = points.size(); i-- > 1 && !end;) end = end_towards(points.back(), points[i - 1]);
  const double width = std::max(style.stroke_width, thinnest_line);
  if (start) draw_one(device, style.start_arrow, *start, width, style);
  if (end) draw_one(device, style.end_arrow, *end, width, style);
}

}  // namespace pubserver
