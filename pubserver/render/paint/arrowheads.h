#pragma once
// The arrowheads at the ends of an open line, drawn over its ends in the line's colour.

#include "drawing_device.h"
#include "render/document/drawing.h"
#include "render/document/graphic_style.h"

namespace pubserver {

// Draws `style`'s arrowheads at the ends of `path`; a path whose end has no direction (a single
// point) gets none there.
void draw_arrowheads(DrawingDevice& device, const Path& path, const GraphicStyle& style);

}  // namespace pubserver
