/*
 * Each builder fills a fresh librevenge list and returns it by value, so tests can change one
 * result without touching another. Numbers go in without a unit, which librevenge takes as inches.
 */
#pragma once
// Small builders for the property lists libmspub hands the painter.

#include <librevenge/librevenge.h>

#include <initializer_list>
#include <utility>

namespace pubserver::testing {

// Points keep the order given, which is the order a path would join them; an empty list gives an
// empty vector.
inline librevenge::RVNGPropertyListVector points(std::initializer_list<std::pair<double, double>> inches) {
  librevenge::RVNGPropertyListVector vector;
  for (const auto& [x, y] : inches) {
    librevenge::RVNGPropertyList point;
    point.insert("svg:x", x);
    point.insert("svg:y", y);
    vector.append(point);
  }
  return vector;
}

inline librevenge::RVNGPropertyList box(double x, double y, double width, double height) {
  librevenge::RVNGPropertyList list;
  list.insert("svg:x", x);
  list.insert("svg:y", y);
  list.insert("svg:width", width);
  list.insert("svg:height", height);
  return list;
}

inline librevenge::RVNGPropertyList page(double width, double height) {
  librevenge::RVNGPropertyList list;
  list.insert("svg:width", width);
  list.insert("svg:height", height);
  return list;
}

// The stroke is turned off explicitly, so the fill is the only paint this style asks for.
inline librevenge::RVNGPropertyList solid_fill(const char* colour) {
  librevenge::RVNGPropertyList list;
  list.insert("draw:fill", "solid");
  list.insert("draw:fill-color", colour);
  list.insert("draw:stroke", "none");
  return list;
}

}  // namespace pubserver::testing
