/*
 * Condenses a drawn shape's style and a text flow into the plain values an item is described by.
 */
#include "item_summary.h"

namespace pubserver {

void describe_style(Item& item, const StyledPath& shape) {
  const GraphicStyle& style = shape.style;
  item.fill.reset();
  item.line.reset();
  item.line_width = 0;
  // An open path keeps no fill here, even when its style names one.
  if (shape.closed && style.fill == GraphicStyle::Fill::solid) item.fill = style.fill_colour;
  if (style.stroke) {
    item.line = style.stroke_colour;
    item.line_width = style.stroke_width;
  }
  item.shadow = style.shadow;
}

std::string plain_text(const TextFlow& flow) {
  std::string text;
  for (const Paragraph& paragraph : flow.paragraphs) {
    // Empty paragraphs at the start add no line: "", "a" gives "a".
    if (!text.empty()) text += '\n';
    for (const TextRun& run : paragraph.runs) text += run.text;
  }
  return text;
}

}  // namespace pubserver
