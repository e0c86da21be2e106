#pragma once
// The arrowheads at the ends of an open line, drawn over its ends in the line's colour.

#include <cairo.h>

#include "render/document/graphic_style.h"

namespace pubserver {

// Draws `style`'s arrowheads at the ends of the current path, which stays; a path whose end
// has no direction (a single point) gets none there.
void draw_arrowheads(cairo_t* cr, const GraphicStyle& style);

}  // namespace pubserver
