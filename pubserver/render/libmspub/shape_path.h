#pragma once
// Turns librevenge shape geometry into the current path of a cairo context, in points.

#include <cairo.h>
#include <librevenge/librevenge.h>

#include "render/document/box.h"
#include "render/document/drawing.h"

namespace pubserver {

// svg:points of a polygon or polyline. Returns false when there are fewer than two points.
bool append_points(cairo_t* cr, const librevenge::RVNGPropertyListVector& points, bool close);

// svg:d: M, L, H, V, C, Q, A and Z actions. Returns false when nothing was drawn.
bool append_path(cairo_t* cr, const librevenge::RVNGPropertyListVector& path);

// svg:x/y/width/height with optional svg:rx/ry rounded corners.
bool append_rectangle(cairo_t* cr, const librevenge::RVNGPropertyList& list);

// svg:cx/cy/rx/ry, turned by librevenge:rotate degrees counter-clockwise.
bool append_ellipse(cairo_t* cr, const librevenge::RVNGPropertyList& list);

// The context's current path, as the model keeps it: cairo has already turned arcs and
// ellipses into curves, so drawing it again gives the very same outline.
Path copy_current_path(cairo_t* cr);

// svg:x, svg:y, svg:width, svg:height as a box; negative sizes are flipped to positive.
Box read_box(const librevenge::RVNGPropertyList& list);

}  // namespace pubserver
