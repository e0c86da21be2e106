#pragma once
// Draws a text put in place by layout/: its lines, with the effects Pango has no attribute
// for (outlines, shadows, relief, dotted and dashed underlines) under and over them.

#include "drawing_device.h"
#include "render/layout/text_layout.h"

namespace pubserver {

// `ctm` places the text's own space on the page (a turned text box turns it). Its paragraphs
// are structure elements ("P"), each line a "Span" inside its paragraph.
void draw_text(DrawingDevice& device, const PositionedText& text, const Matrix& ctm = {});

}  // namespace pubserver
