#pragma once
// Fills and strokes a shape's outline as a GraphicStyle says, and draws pictures, through a
// drawing device.

#include "drawing_device.h"
#include "render/document/box.h"
#include "render/document/drawing.h"
#include "render/document/frame_rules.h"
#include "render/document/graphic_style.h"

namespace pubserver {

// Pictures are decoded at this resolution at most, and never beyond this many pixels a
// side: memory stays bounded whatever size a damaged file claims for a frame.
inline constexpr double picture_dots_per_inch = 200.0;
inline constexpr int max_picture_pixels = 3000;

// `path` is in the page's space. `fill` is false for open shapes (polylines), which are only
// stroked.
void paint_path(DrawingDevice& device, const Path& path, const GraphicStyle& style, bool fill, const Box& page);

// Draws a picture into `frame`, turned clockwise about the frame's centre.
void draw_picture(DrawingDevice& device, const Picture& picture, const Box& frame, const Box& page);

}  // namespace pubserver
