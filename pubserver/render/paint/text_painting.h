#pragma once
// Draws a text put in place by layout/: its lines, with the effects Pango has no attribute
// for (outlines, shadows, relief, dotted and dashed underlines) under and over them.

#include <cairo.h>

#include "render/layout/text_layout.h"

namespace pubserver {

void draw_text(cairo_t* cr, const PositionedText& text);

}  // namespace pubserver
