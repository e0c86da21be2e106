#pragma once
// Outlines made by cairo itself (a rectangle, an oval, Pango's letters), copied out as
// paths: a device handed one draws, to the last of cairo's fixed-point digits, what cairo's
// own calls would have drawn, and a trace shows it.

#include <cairo.h>

#include "drawing_device.h"
#include "render/document/box.h"
#include "render/document/drawing.h"

namespace pubserver {

// A context that measures and never draws, at the page's space (its identity).
class MeasuringContext {
 public:
  MeasuringContext();
  ~MeasuringContext();
  MeasuringContext(const MeasuringContext&) = delete;
  MeasuringContext& operator=(const MeasuringContext&) = delete;

  cairo_t* get() const { return cr_; }
  // The path made so far, as cairo holds it, in the space of `ctm`; the path is then cleared.
  Path take_path(const Matrix& ctm = {});

 private:
  cairo_t* cr_;
};

// Appends `path` to the context's current path.
void append_path(cairo_t* cr, const Path& path);

// A straight line, as cairo_move_to and cairo_line_to make it.
Path line_path(double x0, double y0, double x1, double y1);
// `box` as cairo_rectangle makes it in the space `ctm` maps to the page (the path in that space).
Path rectangle_path(const Box& box, const Matrix& ctm = {});
// The oval filling `frame`, in the page's space: nothing when the frame is empty, since a
// singular scale would put cairo in an error state.
Path oval_path(const Box& frame);
// A line from (x, y) by (dx, dy), as cairo_rel_line_to makes it under `ctm`.
Path relative_line_path(double x, double y, double dx, double dy, const Matrix& ctm);
// The box around `path` as cairo measures it (curves at their extremes, not their controls).
Box path_extents(const Path& path);
// `path` as cairo holds it: each point on its grid of a 256th of a point.
Path as_cairo_holds(const Path& path);

}  // namespace pubserver
