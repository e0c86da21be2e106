#pragma once
// A rectangle in points, the unit everything in a document is measured in once read.

namespace pubserver {

struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool empty() const { return !(width > 0 && height > 0); }
};

// How far text that wraps around a frame keeps from each of its sides, in points.
struct WrapDistances {
  double left = 4;
  double top = 4;
  double right = 4;
  double bottom = 4;
  bool operator==(const WrapDistances&) const = default;
};

}  // namespace pubserver
