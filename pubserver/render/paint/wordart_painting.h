#pragma once
// Draws WordArt read by read/escher_2002/shapes.h: its text stretched to fill its frame, letters
// filled and outlined in the shape's own colours.

#include <pango/pango.h>

#include "drawing_device.h"
#include "render/document/box.h"
#include "render/document/frame_rules.h"
#include "render/document/wordart.h"

namespace pubserver {

// `page` is the page's own box: a frame far larger than it is a misread one, left out.
void paint_wordart(DrawingDevice& device, PangoContext* context, const WordArt& art, const Box& page);

}  // namespace pubserver
