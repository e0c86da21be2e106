#include "drawing_device.h"

namespace pubserver {

namespace {

Matrix from_cairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

}  // namespace

void to_cairo(const Matrix& matrix, cairo_matrix_t& out) {
  cairo_matrix_init(&out, matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0);
}

// cairo's own arithmetic, so that the result is cairo's to the last bit.
Matrix Matrix::translated(double tx, double ty) const {
  cairo_matrix_t m;
  to_cairo(*this, m);
  cairo_matrix_translate(&m, tx, ty);
  return from_cairo(m);
}

Matrix Matrix::rotated(double radians) const {
  // cairo_rotate leaves the matrix as it is for no angle.
  if (radians == 0) return *this;
  cairo_matrix_t m;
  to_cairo(*this, m);
  cairo_matrix_rotate(&m, radians);
  return from_cairo(m);
}

Matrix Matrix::scaled(double sx, double sy) const {
  cairo_matrix_t m;
  to_cairo(*this, m);
  cairo_matrix_scale(&m, sx, sy);
  return from_cairo(m);
}

}  // namespace pubserver
