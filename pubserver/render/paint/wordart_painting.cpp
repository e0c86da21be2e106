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
  if (art.glow && art.glow->opacity > 0 && art.glow->radius > 0) {
    // The halo, laid on the page at the glow's opacity: strokes of the letters from the widest
    // in, each half covering, so that it is nearly whole by the letters and thins out towards
    // its edge as Publisher's soft one does.
    constexpr int rings = 6;
    constexpr double each = 0.45;
    device.begin_group(art.glow->opacity);
    for (int ring = rings; ring >= 1; --ring) {
      device.stroke_path(*outline, {},
                         {art.glow->colour, each, 2 * art.glow->radius * ring / rings, StrokeStyle::Join::round});
    }
    device.fill_path(*outline, {}, {SolidPaint{art.glow->colour}});
    device.end_group();
  }
  if (art.fill) device.fill_path(*outline, {}, {SolidPaint{*art.fill}});
  // Stroked in the page's own units: a stretched pen would draw thick and thin strokes.
  if (art.line) device.stroke_path(*outline, {}, {*art.line, 1, art.line_width, StrokeStyle::Join::round});
}

}  // namespace pubserver
