#pragma once
// The device that draws with cairo: on a PDF page in production, on an image in tests. Each
// call draws in a state of its own (saved and restored around it), so that nothing one call
// sets leaks into the next; a cairo error spoils only what is drawn until the context is
// made again, at the next call.

#include <cairo.h>

#include <string>
#include <vector>

#include "drawing_device.h"
#include "render/pdf/page_canvas.h"

namespace pubserver {

class CairoDevice final : public DrawingDevice {
 public:
  // Draws on `surface` (not owned), in the space of a context newly made on it.
  // `canvas`, when given, is told of each figure begun (PageCanvas::note_figure).
  explicit CairoDevice(cairo_surface_t* surface, PageCanvas* canvas = nullptr);
  ~CairoDevice() override;
  CairoDevice(const CairoDevice&) = delete;
  CairoDevice& operator=(const CairoDevice&) = delete;

  void fill_path(const Path& path, const Matrix& ctm, const FillStyle& style) override;
  void stroke_path(const Path& path, const Matrix& ctm, const StrokeStyle& style) override;
  void fill_glyphs(const GlyphRun& run, const Matrix& ctm, const FillStyle& style) override;
  void stroke_glyphs(const GlyphRun& run, const Matrix& ctm, const StrokeStyle& style) override;
  void show_text_line(const TextLine& line, const Matrix& ctm) override;
  void draw_image(const Bitmap& image, const Matrix& ctm) override;
  // On a PDF, where the JPEG's bytes can be attached to the stand-in.
  bool takes_jpeg(const Bitmap& stand_in) override;
  bool draw_metafile(const Metafile& metafile, const Matrix& ctm) override;
  void push_clip(const Path& path, const Matrix& ctm, bool even_odd) override;
  void pop_clip() override;
  void begin_group(double opacity) override;
  void end_group() override;
  void begin_structure(const std::string& role, const std::string& attributes) override;
  void end_structure() override;
  void link(const Box& area, const LinkTarget& target) override;
  void begin_artifact() override;
  void end_artifact() override;

 private:
  // The context, made again when a cairo error has spoilt it (what it had begun is lost).
  cairo_t* context();
  // Saves the state and sets `ctm`; the caller restores.
  cairo_t* enter(const Matrix& ctm);
  void set_paint(cairo_t* cr, const Paint& paint);

  enum class Nesting { clip, group };

  cairo_surface_t* surface_;
  PageCanvas* canvas_;
  cairo_t* cr_ = nullptr;
  // The stand-in takes_jpeg described already: draw_image does not describe it again.
  const cairo_surface_t* described_ = nullptr;
  std::vector<Nesting> nesting_;
  std::vector<double> group_opacity_;
  std::vector<std::string> structures_;
  // Clips and groups begun on a context since lost: their ends have nothing left to end.
  std::size_t lost_ = 0;
};

// `text` as a string of cairo's tag attributes takes it: quoted, its quotes and backslashes
// escaped, so that text from a document cannot end the string and add attributes of its own.
std::string tag_attribute_string(const std::string& text);

// The value of attribute `name` in `attributes` as tag_attribute_string quotes values, its
// escapes undone; empty when it is not there.
std::string tag_attribute_value(const std::string& attributes, const std::string& name);

// An address as a PDF's link can hold it: cairo 1.16 writes it into the file between
// parentheses as it is, so that one of its own, unmatched, would end the string and the rest
// would be read as the file's syntax. Parentheses, backslashes, spaces, controls and bytes
// beyond ASCII are percent-encoded, as an address may always have them.
std::string uri_for_pdf(const std::string& uri);

}  // namespace pubserver
