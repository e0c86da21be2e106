#include "wordart_painting.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

#include "render/layout/font_substitution.h"
#include "render/layout/text_layout.h"
#include "cairo_geometry.h"
#include "shape_painting.h"

namespace pubserver {

namespace {

constexpr double pi = 3.14159265358979323846;

// The letters are laid out at this size and then stretched: any size would do, a large one
// keeps Pango's rounding out of the stretch.
constexpr double layout_points = 72;

struct FontDescriptionRelease {
  void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};

struct AttributesRelease {
  void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};

}  // namespace

void paint_wordart(DrawingDevice& device, PangoContext* context, const WordArt& art, const Box& page) {
  const Box& frame = art.frame;
  if (frame.empty() || frame_is_absurd(frame, page) || (!art.fill && !art.line)) return;

  LayoutPtr layout(pango_layout_new(context));
  std::unique_ptr<PangoFontDescription, FontDescriptionRelease> description(pango_font_description_new());
  pango_font_description_set_family(description.get(), font_family(art.font.empty() ? "Arial" : art.font).c_str());
  pango_font_description_set_absolute_size(description.get(), layout_points * PANGO_SCALE);
  pango_font_description_set_weight(description.get(), art.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description.get(), art.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout.get(), description.get());
  if (art.underline) {
    std::unique_ptr<PangoAttrList, AttributesRelease> attributes(pango_attr_list_new());
    pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout.get(), attributes.get());
  }
  const PangoAlignment alignment = art.align == WordArt::Align::left    ? PANGO_ALIGN_LEFT
                                   : art.align == WordArt::Align::right ? PANGO_ALIGN_RIGHT
                                                                        : PANGO_ALIGN_CENTER;
  pango_layout_set_alignment(layout.get(), alignment);
  pango_layout_set_text(layout.get(), art.text.c_str(), static_cast<int>(art.text.size()));

  // Plain WordArt stretches the letters themselves, not their line boxes, to the frame.
  PangoRectangle ink{};
  pango_layout_get_extents(layout.get(), &ink, nullptr);
  const double ink_width = static_cast<double>(ink.width) / PANGO_SCALE;
  const double ink_height = static_cast<double>(ink.height) / PANGO_SCALE;
  if (!(ink_width > 0) || !(ink_height > 0)) return;

  Matrix letters;
  if (art.rotation_degrees != 0 && std::isfinite(art.rotation_degrees)) {
    const double cx = frame.x + frame.width / 2;
    const double cy = frame.y + frame.height / 2;
    letters = letters.translated(cx, cy).rotated(art.rotation_degrees * pi / 180.0).translated(-cx, -cy);
  }
  letters = letters.translated(frame.x, frame.y)
                .scaled(frame.width / ink_width, frame.height / ink_height)
                .translated(-static_cast<double>(ink.x) / PANGO_SCALE, -static_cast<double>(ink.y) / PANGO_SCALE);
  // Drawn as outlines, not as text: WordArt is a picture made of letters, and Publisher's own
  // PDFs leave it out of the text layer, so a search finds only the document's text.
  MeasuringContext measure;
  cairo_matrix_t matrix;
  to_cairo(letters, matrix);
  cairo_set_matrix(measure.get(), &matrix);
  pango_cairo_layout_path(measure.get(), layout.get());
  const Path outline = measure.take_path();
  if (art.fill) device.fill_path(outline, {}, {SolidPaint{*art.fill}});
  // Stroked in the page's own units: a stretched pen would draw thick and thin strokes.
  if (art.line) device.stroke_path(outline, {}, {*art.line, 1, art.line_width, StrokeStyle::Join::round});
}

}  // namespace pubserver
