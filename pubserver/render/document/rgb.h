#pragma once
// A colour, each channel 0..1.

namespace pubserver {

struct Rgb {
  double red = 0;
  double green = 0;
  double blue = 0;
  bool operator==(const Rgb&) const = default;
};

}  // namespace pubserver
