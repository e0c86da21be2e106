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

}  // namespace pubserver
