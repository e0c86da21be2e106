#include "arrowheads.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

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
std::vector<Point> points_of(cairo_path_t* path) {
  std::vector<Point> points;
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_type_t type = path->data[i].header.type;
    if (type == CAIRO_PATH_CLOSE_PATH || (type == CAIRO_PATH_MOVE_TO && !points.empty())) break;
    for (int j = 1; j < path->data[i].header.length; ++j) points.push_back({path->data[i + j].point.x, path->data[i + j].point.y});
  }
  return points;
}

// Publisher's three sizes, narrow (short), medium and wide (long), in line widths.
double size_factor(int size) { return size <= 0 ? 2.0 : size == 1 ? 3.0 : 5.0; }

void draw_one(cairo_t* cr, const Arrowhead& arrow, const LineEnd& end, double line_width) {
  const double length = size_factor(arrow.length) * line_width;
  const double half_width = size_factor(arrow.width) * line_width / 2;
  // Along the line (back from the tip) and across it.
  const auto at = [&](double back, double across) {
    return Point{end.tip.x - end.dx * back - end.dy * across, end.tip.y - end.dy * back + end.dx * across};
  };
  const auto polygon = [&](std::initializer_list<Point> points) {
    bool first = true;
    for (const Point& p : points) {
      if (first) {
        cairo_move_to(cr, p.x, p.y);
      } else {
        cairo_line_to(cr, p.x, p.y);
      }
      first = false;
    }
    cairo_close_path(cr);
    cairo_fill(cr);
  };
  switch (arrow.kind) {
    case Arrowhead::Kind::none:
      return;
    case Arrowhead::Kind::triangle:
      polygon({end.tip, at(length, half_width), at(length, -half_width)});
      return;
    case Arrowhead::Kind::stealth:
      polygon({end.tip, at(length, half_width), at(length * 0.6, 0), at(length, -half_width)});
      return;
    case Arrowhead::Kind::diamond:
      polygon({at(-length / 2, 0), at(0, half_width), at(length / 2, 0), at(0, -half_width)});
      return;
    case Arrowhead::Kind::oval: {
      cairo_save(cr);
      cairo_translate(cr, end.tip.x, end.tip.y);
      cairo_rotate(cr, std::atan2(end.dy, end.dx));
      cairo_scale(cr, length / 2, half_width);
      cairo_arc(cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
      cairo_restore(cr);
      cairo_fill(cr);
      return;
    }
    case Arrowhead::Kind::open: {
      const Point left = at(length, half_width);
      const Point right = at(length, -half_width);
      cairo_move_to(cr, left.x, left.y);
      cairo_line_to(cr, end.tip.x, end.tip.y);
      cairo_line_to(cr, right.x, right.y);
      cairo_set_line_width(cr, line_width);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      cairo_stroke(cr);
      return;
    }
  }
}

}  // namespace

void draw_arrowheads(cairo_t* cr, const GraphicStyle& style) {
  if (style.start_arrow.kind == Arrowhead::Kind::none && style.end_arrow.kind == Arrowhead::Kind::none) return;
  cairo_path_t* path = cairo_copy_path(cr);
  const std::vector<Point> points = points_of(path);
  std::optional<LineEnd> start;
  std::optional<LineEnd> end;
  // The nearest point that differs from each end gives its direction.
  for (std::size_t i = 1; i < points.size() && !start; ++i) start = end_towards(points.front(), points[i]);
  for (std::size_t i = points.size(); i-- > 1 && !end;) end = end_towards(points.back(), points[i - 1]);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_source_rgba(cr, style.stroke_colour.red, style.stroke_colour.green, style.stroke_colour.blue, style.stroke_opacity);
  const double width = std::max(style.stroke_width, thinnest_line);
  if (start) draw_one(cr, style.start_arrow, *start, width);
  if (end) draw_one(cr, style.end_arrow, *end, width);
  cairo_restore(cr);
  cairo_new_path(cr);
  cairo_append_path(cr, path);
  cairo_path_destroy(path);
}

}  // namespace pubserver
