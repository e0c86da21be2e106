#include "autoshape_outlines.h"

#include <algorithm>

namespace pubserver {

namespace {

constexpr uint16_t alternate_process = 176;

// How far along a quarter circle's tangents its Bézier's control points lie, of the radius.
constexpr double kappa = 0.5522847498;

PathSegment move_to(double x, double y) { return {PathSegment::Kind::move_to, {x, y, 0, 0, 0, 0}}; }
PathSegment line_to(double x, double y) { return {PathSegment::Kind::line_to, {x, y, 0, 0, 0, 0}}; }
PathSegment curve_to(double x1, double y1, double x2, double y2, double x, double y) {
  return {PathSegment::Kind::curve_to, {x1, y1, x2, y2, x, y}};
}

// A rectangle with round corners of `radius`, clockwise from the top left corner's end.
Path rounded_rectangle(const Box& box, double radius) {
  const double r = std::min({radius, box.width / 2, box.height / 2});
  const double k = r * kappa;
  const double left = box.x, top = box.y, right = box.right(), bottom = box.bottom();
  return {move_to(left + r, top),
          line_to(right - r, top),
          curve_to(right - r + k, top, right, top + r - k, right, top + r),
          line_to(right, bottom - r),
          curve_to(right, bottom - r + k, right - r + k, bottom, right - r, bottom),
          line_to(left + r, bottom),
          curve_to(left + r - k, bottom, left, bottom - r + k, left, bottom - r),
          line_to(left, top + r),
          curve_to(left, top + r - k, left + r - k, top, left + r, top),
          {PathSegment::Kind::close, {}}};
}

}  // namespace

std::optional<Path> publisher_outline(uint16_t type, const Box& frame) {
  if (frame.empty()) return std::nullopt;
  switch (type) {
    case alternate_process: return rounded_rectangle(frame, std::min(frame.width, frame.height) / 6);
    default: return std::nullopt;
  }
}

}  // namespace pubserver
