#pragma once
// What painting asks of whatever it draws on: paths filled and stroked, pictures, text, clips,
// groups, and the structure and link marks a tagged PDF is made of. Painting decides what to
// draw and where; a device only draws it (cairo_device: the PDF or an image; trace_device: a
// line of text for every call, which tests compare instead of pixels).

#include <pango/pango.h>

#include <cairo.h>

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "render/document/box.h"
#include "render/document/drawing.h"
#include "render/document/graphic_style.h"
#include "render/document/rgb.h"

namespace pubserver {

// An affine transformation, from the space a call draws in to the page's (points from the
// page's top left corner). Laid out and composed as cairo's matrices are, so that a device
// on cairo draws exactly what cairo's own translate, rotate and scale would.
struct Matrix {
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

  // Each applies its change before this matrix, as cairo_translate and the like do.
  Matrix translated(double tx, double ty) const;
  Matrix rotated(double radians) const;
  Matrix scaled(double sx, double sy) const;
  bool is_identity() const { return xx == 1 && yx == 0 && xy == 0 && yy == 1 && x0 == 0 && y0 == 0; }
};

struct SolidPaint {
  Rgb colour;
  double opacity = 1;
};
// A gradient spread over `box`, in the space of the call it fills.
struct GradientPaint {
  Gradient gradient;
  Box box;
};
using Paint = std::variant<SolidPaint, GradientPaint>;

struct FillStyle {
  Paint paint;
  bool even_odd = false;
};

struct StrokeStyle {
  enum class Join { miter, round };
  Rgb colour;
  double opacity = 1;
  double width = 1;
  Join join = Join::miter;
  std::vector<double> dashes{};  // on/off lengths; empty for a solid line
};

// Glyphs Pango shaped, drawn from their origin at (x, y). Borrowed for the call.
struct GlyphRun {
  PangoFont* font = nullptr;
  PangoGlyphString* glyphs = nullptr;
  double x = 0;
  double y = 0;
};

// A line of text Pango laid out, its runs in their fonts and colours, from (x, baseline):
// text a reader can search and copy. Borrowed for the call.
struct TextLine {
  PangoLayoutLine* line = nullptr;
  double x = 0;
  double baseline = 0;
};

// A decoded picture, one unit a pixel, painted over everything the clip lets through.
// `bytes` are those it was decoded from, which a PDF may carry instead of the pixels when
// `as_decoded` (neither recoloured nor tiled); `variant` says what was done to the pixels.
struct Bitmap {
  cairo_surface_t* pixels = nullptr;
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  bool as_decoded = true;
  bool tiled = false;  // repeated over the clip rather than drawn once
  std::string variant;
  double opacity = 1;
};

// A Windows Metafile drawn as vectors over (0, 0) to (width, height), where a bitmap of
// bitmap_width x bitmap_height pixels stretched there would be.
struct Metafile {
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  double width = 0;
  double height = 0;
  int bitmap_width = 0;
  int bitmap_height = 0;
};

// Where a link leads: an address, or a place on a page of the same document (its number from
// 1, a point in the page's own space).
struct UriTarget {
  std::string uri;
};
struct PageTarget {
  int page = 1;
  double x = 0;
  double y = 0;
};
using LinkTarget = std::variant<UriTarget, PageTarget>;

class DrawingDevice {
 public:
  virtual ~DrawingDevice() = default;

  virtual void fill_path(const Path& path, const Matrix& ctm, const FillStyle& style) = 0;
  virtual void stroke_path(const Path& path, const Matrix& ctm, const StrokeStyle& style) = 0;
  // The glyphs' outlines, drawn as shapes (left out of the text layer).
  virtual void fill_glyphs(const GlyphRun& run, const Matrix& ctm, const FillStyle& style) = 0;
  virtual void stroke_glyphs(const GlyphRun& run, const Matrix& ctm, const StrokeStyle& style) = 0;
  virtual void show_text_line(const TextLine& line, const Matrix& ctm) = 0;
  virtual void draw_image(const Bitmap& image, const Matrix& ctm) = 0;
  // Whether the JPEG `stand_in.bytes` is drawn from those bytes, `stand_in` (of its decoded
  // size, without pixels) standing for it in the draw_image that follows; false: the picture
  // is to be decoded.
  virtual bool takes_jpeg(const Bitmap& stand_in) = 0;
  // False, with nothing drawn, when the metafile holds what its player cannot draw as Windows
  // would; the caller then draws a bitmap of it.
  virtual bool draw_metafile(const Metafile& metafile, const Matrix& ctm) = 0;

  // Until the matching pop_clip, only what lies inside `path` is drawn.
  virtual void push_clip(const Path& path, const Matrix& ctm, bool even_odd) = 0;
  virtual void pop_clip() = 0;
  // What is drawn until end_group is put together first, then laid on the page at `opacity`.
  virtual void begin_group(double opacity) = 0;
  virtual void end_group() = 0;

  // A structure element of a tagged PDF (a role such as "P", "Figure" or "Table", with its
  // attributes as cairo's tags take them); elements nest.
  virtual void begin_structure(const std::string& role, const std::string& attributes) = 0;
  virtual void end_structure() = 0;
  // A link over `area`, in the page's space.
  virtual void link(const Box& area, const LinkTarget& target) = 0;
  // What is drawn until end_artifact is decoration, not content (a reader of the tags skips it).
  virtual void begin_artifact() = 0;
  virtual void end_artifact() = 0;
};

void to_cairo(const Matrix& matrix, cairo_matrix_t& out);

}  // namespace pubserver
