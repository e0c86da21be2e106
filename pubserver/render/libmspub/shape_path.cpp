/*
 * Builds outlines on a cairo context from librevenge property lists, and copies the finished
 * outline into the model's own segments. The append functions only add to the current path and
 * return whether there is an outline to use; stroking and filling are left to the caller. Rounded
 * corners, ellipses and elliptical arcs are all drawn as unit circles under a temporary transform.
 * Cairo keeps path points already transformed, so restoring the matrix leaves the outline in place
 * and later drawing unscaled.
 */
#include "shape_path.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "render/read/library_parse/properties.h"

namespace pubserver {

namespace {

constexpr double pi = 3.14159265358979323846;

struct Point {
  double x = 0;
  double y = 0;
};

// Leaves `out` untouched unless both coordinates can be read, so a caller can skip the point or
// put a fallback in its place.
bool read_point(const librevenge::RVNGPropertyList& entry, const char* x_name, const char* y_name, Point& out) {
  const auto x = length_points(entry, x_name);
  const auto y = length_points(entry, y_name);
  if (!x || !y) return false;
  out = {*x, *y};
  return true;
}

// An SVG elliptical arc from the current point to `end`, converted to centre form
// (the SVG implementation notes, appendix F.6) and drawn as a scaled circle arc.
void append_arc(cairo_t* cr, Point start, Point end, double rx, double ry, double rotation_degrees,
                bool large_arc, bool sweep) {
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  // A radius near zero would be divided by below, so the arc becomes a straight line to its end.
  if (rx < 1e-9 || ry < 1e-9 || (start.x == end.x && start.y == end.y)) {
    cairo_line_to(cr, end.x, end.y);
    return;
  }
  const double phi = rotation_degrees * pi / 180.0;
  const double cos_phi = std::cos(phi);
  const double sin_phi = std::sin(phi);
  const double dx = (start.x - end.x) / 2.0;
  const double dy = (start.y - end.y) / 2.0;
  // Half the chord, turned into the ellipse's own axes; the centre is worked out in that frame and
  // turned back afterwards.
  const double x1 = cos_phi * dx + sin_phi * dy;
  const double y1 = -sin_phi * dx + cos_phi * dy;
  // Above 1, the ellipse is too small to reach both ends and both radii grow by the same ratio.
  // Ends 10 apart with radii of 2 give 25 / 4 = 6.25, so the radii become 2 * 2.5 = 5, just enough
  // to span them.
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After that growth the numerator is zero in theory and may round to just below it, hence the
  // clamp before the root.
  double factor = denominator > 0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0;
  // Two ellipses of this size pass through both ends; the sign picks the centre that fits the two
  // flags.
  if (large_arc == sweep) factor = -factor;
  const double cx1 = factor * rx * y1 / ry;
  const double cy1 = -factor * ry * x1 / rx;
  const double cx = cos_phi * cx1 - sin_phi * cy1 + (start.x + end.x) / 2.0;
  const double cy = sin_phi * cx1 + cos_phi * cy1 + (start.y + end.y) / 2.0;
  const double theta1 = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
  double delta = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx) - theta1;
  // atan2 gives angles within one half turn either way, so the difference may run against the
  // sweep; a full turn brings it to the wanted direction with the same end.
  if (sweep && delta < 0) delta += 2 * pi;
  if (!sweep && delta > 0) delta -= 2 * pi;
  // A non-finite value passed to the transform would put the context into an error state, which
  // cairo does not leave again.
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(delta)) {
    cairo_line_to(cr, end.x, end.y);
    return;
  }

  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, phi);
  cairo_scale(cr, rx, ry);
  if (sweep) {
    cairo_arc(cr, 0, 0, 1, theta1, theta1 + delta);
  } else {
    cairo_arc_negative(cr, 0, 0, 1, theta1, theta1 + delta);
  }
  cairo_restore(cr);
}

}  // namespace

Box read_box(const librevenge::RVNGPropertyList& list) {
  Box box{length_points_or(list, "svg:x", 0), length_points_or(list, "svg:y", 0),
          length_points_or(list, "svg:width", 0), length_points_or(list, "svg:height", 0)};
  // The same area is kept: x 10 with width -4 becomes x 6 with width 4.
  if (box.width < 0) {
    box.x += box.width;
    box.width = -box.width;
  }
  if (box.height < 0) {
    box.y += box.height;
    box.height = -box.height;
  }
  return box;
}

bool append_points(cairo_t* cr, const librevenge::RVNGPropertyListVector& points, bool close) {
  int count = 0;
  for (unsigned long i = 0; i < points.count(); ++i) {
    Point point;
    if (!read_point(points[i], "svg:x", "svg:y", point)) continue;
    if (count++ == 0) {
      cairo_move_to(cr, point.x, point.y);
    } else {
      cairo_line_to(cr, point.x, point.y);
    }
  }
  // Only readable points are counted. Clearing drops the whole current path, including anything
  // the context held before the call.
  if (count < 2) {
    cairo_new_path(cr);
    return false;
  }
  if (close) cairo_close_path(cr);
  return true;
}

bool append_path(cairo_t* cr, const librevenge::RVNGPropertyListVector& path) {
  bool drawn = false;
  bool have_current = false;
  Point current;
  Point subpath_start;
  for (unsigned long i = 0; i < path.count(); ++i) {
    const librevenge::RVNGPropertyList& entry = path[i];
    const std::string action = text(entry, "librevenge:path-action");
    if (action.size() != 1) continue;
    const char command = static_cast<char>(std::toupper(static_cast<unsigned char>(action[0])));
    Point point;
    if (command == 'Z') {
      if (have_current) {
        cairo_close_path(cr);
        current = subpath_start;
      }
      continue;
    }
    // These actions carry one coordinate and take the other from the current point, so they are
    // skipped until there is one.
    if (command == 'H' || command == 'V') {
      const auto value = length_points(entry, command == 'H' ? "svg:x" : "svg:y");
      if (!value || !have_current) continue;
      point = current;
      (command == 'H' ? point.x : point.y) = *value;
    } else if (!read_point(entry, "svg:x", "svg:y", point)) {
      continue;
    }
    // Whatever action comes first with a readable point starts the subpath there, so a path
    // opening with L still has a beginning.
    if (command == 'M' || !have_current) {
      cairo_move_to(cr, point.x, point.y);
      subpath_start = point;
      have_current = true;
      current = point;
      continue;
    }
    Point c1;
    Point c2;
    switch (command) {
      case 'L':
      case 'H':
      case 'V':
        cairo_line_to(cr, point.x, point.y);
        break;
      case 'C':
        // A missing control point falls back to the end of the curve it belongs to.
        if (!read_point(entry, "svg:x1", "svg:y1", c1)) c1 = current;
        if (!read_point(entry, "svg:x2", "svg:y2", c2)) c2 = point;
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, point.x, point.y);
        break;
      case 'Q':
        // Each cubic control point lies two thirds of the way from an end to the quadratic one:
        // from 0,0 to 6,0 with control 3,3 they are 2,2 and 4,2.
        if (!read_point(entry, "svg:x1", "svg:y1", c1)) c1 = current;
        // A quadratic curve as the cubic with the same shape.
        cairo_curve_to(cr, current.x + 2.0 / 3.0 * (c1.x - current.x), current.y + 2.0 / 3.0 * (c1.y - current.y),
                       point.x + 2.0 / 3.0 * (c1.x - point.x), point.y + 2.0 / 3.0 * (c1.y - point.y), point.x,
                       point.y);
        break;
      case 'A':
        append_arc(cr, current, point, length_points_or(entry, "svg:rx", 0), length_points_or(entry, "svg:ry", 0),
                   number(entry, "librevenge:rotate").value_or(0), number(entry, "librevenge:large-arc").value_or(0) != 0,
                   number(entry, "librevenge:sweep").value_or(0) != 0);
        break;
      default:
        continue;
    }
    // Kept in step with cairo's own point, because H, V, Q and A work from it. Unknown actions
    // have already gone on to the next entry and leave it alone.
    current = point;
    drawn = true;
  }
  // Moves and closes alone do not count as drawn, and a path made only of them is cleared.
  if (!drawn) cairo_new_path(cr);
  return drawn;
}

bool append_rectangle(cairo_t* cr, const librevenge::RVNGPropertyList& list) {
  const Box box = read_box(list);
  if (box.empty()) return false;
  // Radii stop at half the side, so opposite corners meet at most; ry takes the limited rx when it
  // is not given.
  const double rx = std::min(std::fabs(length_points_or(list, "svg:rx", 0)), box.width / 2);
  const double ry = std::min(std::fabs(length_points_or(list, "svg:ry", rx)), box.height / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    return true;
  }
  cairo_save(cr);
  // Without a new subpath, cairo would join the first arc to the current point with a line.
  cairo_new_sub_path(cr);
  cairo_translate(cr, box.x, box.y);
  cairo_scale(cr, rx, ry);
  // Sizes are now counted in radii: a width of 100 with rx 10 gives 10, and the right-hand arcs
  // centre on 9, which is 90 points from the left edge. Cairo draws the straight sides itself, as
  // lines from one arc to the next.
  const double w = box.width / rx;
  const double h = box.height / ry;
  cairo_arc(cr, w - 1, 1, 1, -pi / 2, 0);
  cairo_arc(cr, w - 1, h - 1, 1, 0, pi / 2);
  cairo_arc(cr, 1, h - 1, 1, pi / 2, pi);
  cairo_arc(cr, 1, 1, 1, pi, 3 * pi / 2);
  cairo_close_path(cr);
  cairo_restore(cr);
  return true;
}

bool append_ellipse(cairo_t* cr, const librevenge::RVNGPropertyList& list) {
  const auto cx = length_points(list, "svg:cx");
  const auto cy = length_points(list, "svg:cy");
  const double rx = std::fabs(length_points_or(list, "svg:rx", 0));
  const double ry = std::fabs(length_points_or(list, "svg:ry", 0));
  if (!cx || !cy || rx <= 0 || ry <= 0) return false;
  cairo_save(cr);
  cairo_new_sub_path(cr);
  cairo_translate(cr, *cx, *cy);
  // Cairo's positive angles turn clockwise on a page whose y runs down, hence the minus. The turn
  // has to come before the scale, so that the radii lie along the turned axes.
  cairo_rotate(cr, -number(list, "librevenge:rotate").value_or(0) * pi / 180.0);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
  cairo_close_path(cr);
  cairo_restore(cr);
  return true;
}

Path copy_current_path(cairo_t* cr) {
  Path path;
  cairo_path_t* copied = cairo_copy_path(cr);
  if (copied->status == CAIRO_STATUS_SUCCESS) {
    // Each element is a header followed by its points, and the header's length covers both, so it
    // gives the step to the next header.
    for (int i = 0; i < copied->num_data; i += copied->data[i].header.length) {
      const cairo_path_data_t* data = &copied->data[i];
      PathSegment segment;
      switch (data->header.type) {
        case CAIRO_PATH_MOVE_TO: segment.kind = PathSegment::Kind::move_to; break;
        case CAIRO_PATH_LINE_TO: segment.kind = PathSegment::Kind::line_to; break;
        case CAIRO_PATH_CURVE_TO: segment.kind = PathSegment::Kind::curve_to; break;
        case CAIRO_PATH_CLOSE_PATH: segment.kind = PathSegment::Kind::close; break;
      }
      for (int point = 1; point < data->header.length && point <= 3; ++point) {
        segment.points[2 * (point - 1)] = data[point].point.x;
        segment.points[2 * (point - 1) + 1] = data[point].point.y;
      }
      path.push_back(segment);
    }
  }
  // Cairo returns a path object even when copying fails, so it is released either way; the result
  // is then empty.
  cairo_path_destroy(copied);
  return path;
}

}  // namespace pubserver
