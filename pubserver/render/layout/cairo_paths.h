#pragma once
// What layout and paint both take from cairo without drawing anything: a surface to build paths
// on, and a context's path in the model's own form.

#include <cairo.h>

#include "render/document/drawing.h"

namespace pubserver {

// Never drawn on: cairo keeps paths in the context, not the surface. Unbounded, since Pango
// leaves out the letters that fall outside the surface, and with the font options (no hinting)
// a PDF's are.
cairo_surface_t* measuring_surface();

// The context's current path under its current matrix; empty where cairo cannot give it.
Path copied_path(cairo_t* cr);

}  // namespace pubserver
