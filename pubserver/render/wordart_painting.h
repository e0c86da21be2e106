#pragma once
// Draws WordArt read by wordart_shapes.h: its text stretched to fill its frame, letters
// filled and outlined in the shape's own colours.

#include <cairo.h>
#include <pango/pango.h>

#include "shape_path.h"
#include "wordart_shapes.h"

namespace pubserver {

// `page` places the frame, which WordArt measures from the page's centre.
void paint_wordart(cairo_t* cr, PangoContext* context, const WordArt& art, const Box& page);

}  // namespace pubserver
