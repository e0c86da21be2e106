/*
 * Outlines are made here by replaying drawing calls on a scratch cairo context and copying out the
 * path it then holds. Most functions create a MeasuringContext of their own, set a matrix, build
 * the outline and finish with take_path, so no state passes from one call to the next. line_path
 * is the exception: it fills in its segments directly, and its points stay unrounded until some
 * context receives them.
 */
#include "cairo_geometry.h"

#include <cmath>

#include "render/layout/cairo_paths.h"

namespace pubserver {

namespace {

constexpr double pi = 3.14159265358979323846;

}  // namespace

MeasuringContext::MeasuringContext() : cr_(cairo_create(measuring_surface())) {}

MeasuringContext::~MeasuringContext() { cairo_destroy(cr_); }

// cairo keeps path points in device space, so the matrix set here moves nothing and only decides
// the space they are read back in. A corner at x = 10 built under a scale of 2 is held at 20:
// reading under that same scale gives 10, under the identity 20. The matrix must be invertible, or
// the context goes into an error state.
Path MeasuringContext::take_path(const Matrix& ctm) {
  cairo_matrix_t matrix;
  to_cairo(ctm, matrix);
  cairo_set_matrix(cr_, &matrix);
  Path out = copied_path(cr_);
  cairo_new_path(cr_);
  cairo_identity_matrix(cr_);
  return out;
}

void append_path(cairo_t* cr, const Path& path) {
  for (const PathSegment& segment : path) {
    const auto& p = segment.points;
    switch (segment.kind) {
      case PathSegment::Kind::move_to: cairo_move_to(cr, p[0], p[1]); break;
      case PathSegment::Kind::line_to: cairo_line_to(cr, p[0], p[1]); break;
      case PathSegment::Kind::curve_to: cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]); break;
      case PathSegment::Kind::close: cairo_close_path(cr); break;
    }
  }
}

Path line_path(double x0, double y0, double x1, double y1) {
  PathSegment from;
  from.kind = PathSegment::Kind::move_to;
  from.points = {x0, y0, 0, 0, 0, 0};
  PathSegment to;
  to.kind = PathSegment::Kind::line_to;
  to.points = {x1, y1, 0, 0, 0, 0};
  return {from, to};
}

Path rectangle_path(const Box& box, const Matrix& ctm) {
  MeasuringContext measure;
  cairo_matrix_t matrix;
  to_cairo(ctm, matrix);
  cairo_set_matrix(measure.get(), &matrix);
  cairo_rectangle(measure.get(), box.x, box.y, box.width, box.height);
  return measure.take_path(ctm);
}

// A unit circle stretched to the frame. For a frame at (10, 20) of 40 by 20, the centre is (30,
// 30) and the scales are 20 and 10, so the circle's point (1, 0) lands at (50, 30). take_path
// without a matrix then reads page coordinates, not unit ones.
Path oval_path(const Box& frame) {
  if (frame.empty()) return {};
  MeasuringContext measure;
  cairo_t* cr = measure.get();
  cairo_translate(cr, frame.x + frame.width / 2, frame.y + frame.height / 2);
  cairo_scale(cr, frame.width / 2, frame.height / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
  return measure.take_path();
}

// The offset goes through the matrix without its translation and is rounded to cairo's grid apart
// from the start, so the end can differ slightly from a line drawn to (x + dx, y + dy).
Path relative_line_path(double x, double y, double dx, double dy, const Matrix& ctm) {
  MeasuringContext measure;
  cairo_matrix_t matrix;
  to_cairo(ctm, matrix);
  cairo_set_matrix(measure.get(), &matrix);
  cairo_move_to(measure.get(), x, y);
  cairo_rel_line_to(measure.get(), dx, dy);
  return measure.take_path(ctm);
}

Box path_extents(const Path& path) {
  MeasuringContext measure;
  append_path(measure.get(), path);
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  cairo_path_extents(measure.get(), &x1, &y1, &x2, &y2);
  // cairo reports two opposite corners, while Box wants a corner and a size. An empty path gives a
  // box of zeros.
  return {x1, y1, x2 - x1, y2 - y1};
}

Path as_cairo_holds(const Path& path) {
  MeasuringContext measure;
  append_path(measure.get(), path);
  return measure.take_path();
}

}  // namespace pubserver
