/*
 * Turns a WordArt's text into one outline path that fills its frame. Pango lays the text out at a
 * fixed size, the ink extents of that layout give the stretch, and one cairo matrix carries
 * stretch, move and turn. The path is traced under that matrix on a context made for it, then read
 * back in device space.
 */
#include "wordart_layout.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

#include "cairo_paths.h"
#include "font_substitution.h"
#include "text_layout.h"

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

struct ContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// The context's path in device space.
Path device_path(cairo_t* cr) {
  // cairo hands a path back in user space, so a matrix still set would be undone on the way out;
  // identity keeps the stretched coordinates.
  cairo_identity_matrix(cr);
  return copied_path(cr);
}

}  // namespace

std::optional<Path> wordart_letters(PangoContext* context, const WordArt& art) {
  const Box& frame = art.frame;
  LayoutPtr layout(pango_layout_new(context));
  std::unique_ptr<PangoFontDescription, FontDescriptionRelease> description(pango_font_description_new());
  pango_font_description_set_family(description.get(), font_family(art.font.empty() ? "Arial" : art.font).c_str());
  pango_font_description_set_absolute_size(description.get(), layout_points * PANGO_SCALE);
  pango_font_description_set_weight(description.get(), art.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description.get(), art.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout.get(), description.get());
  if (art.underline) {
    // The layout takes its own reference to the list and the list owns the attribute, so only this
    // reference is released here.
    std::unique_ptr<PangoAttrList, AttributesRelease> attributes(pango_attr_list_new());
    pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout.get(), attributes.get());
  }
  // No layout width is set, so this only shifts shorter lines against the longest.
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
  // Text of spaces alone has no ink, and the scale below divides by both sizes.
  if (!(ink_width > 0) || !(ink_height > 0)) return std::nullopt;

  cairo_matrix_t letters;
  cairo_matrix_init_identity(&letters);
  // A NaN or infinite angle counts as no turn, since it would spoil the coordinates.
  if (art.rotation_degrees != 0 && std::isfinite(art.rotation_degrees)) {
    const double cx = frame.x + frame.width / 2;
    const double cy = frame.y + frame.height / 2;
    cairo_matrix_translate(&letters, cx, cy);
    cairo_matrix_rotate(&letters, art.rotation_degrees * pi / 180.0);
    cairo_matrix_translate(&letters, -cx, -cy);
  }
  // cairo applies the newest of these calls to a point first: ink corner to the origin, stretch,
  // move to the frame, then turn. With ink from x = 4 to 104 and an unturned frame 200 wide at 50,
  // x = 104 becomes 100, then 200, then 250, the frame's right edge.
  cairo_matrix_translate(&letters, frame.x, frame.y);
  cairo_matrix_scale(&letters, frame.width / ink_width, frame.height / ink_height);
  cairo_matrix_translate(&letters, -static_cast<double>(ink.x) / PANGO_SCALE,
                         -static_cast<double>(ink.y) / PANGO_SCALE);
  std::unique_ptr<cairo_t, ContextRelease> measure(cairo_create(measuring_surface()));
  cairo_set_matrix(measure.get(), &letters);
  pango_cairo_layout_path(measure.get(), layout.get());
  return device_path(measure.get());
}

}  // namespace pubserver
