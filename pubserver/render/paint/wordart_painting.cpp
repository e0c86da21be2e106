#include "wordart_painting.h"

#include "render/layout/wordart_layout.h"

namespace pubserver {

void paint_wordart(DrawingDevice& device, PangoContext* context, const WordArt& art, const Box& page) {
  const Box& frame = art.frame;
  if (frame.empty() || frame_is_absurd(frame, page) || (!art.fill && !art.line)) return;
  // Drawn as outlines, not as text: WordArt is a picture made of letters, and Publisher's own
  // PDFs leave it out of the text layer, so a search finds only the document's text.
  const std::optional<Path> outline = wordart_letters(context, art);
  if (!outline) return;
  if (art.fill) device.fill_path(*outline, {}, {SolidPaint{*art.fill}});
  // Stroked in the page's own units: a stretched pen would draw thick and thin strokes.
  if (art.line) device.stroke_path(*outline, {}, {*art.line, 1, art.line_width, StrokeStyle::Join::round});
}

}  // namespace pubserver
