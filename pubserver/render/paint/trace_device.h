#pragma once
// The device that draws nothing and writes a line for every call it is given (as MuPDF's
// trace device does): what painting asks for, to be read and compared whole instead of
// pixels. Lengths to two decimals, colours as #rrggbb, what nests indented.

#include <string>

#include "drawing_device.h"

namespace pubserver {

class TraceDevice final : public DrawingDevice {
 public:
  // Appends to `out`.
  explicit TraceDevice(std::string& out) : out_(out) {}

  void fill_path(const Path& path, const Matrix& ctm, const FillStyle& style) override;
  void stroke_path(const Path& path, const Matrix& ctm, const StrokeStyle& style) override;
  void fill_glyphs(const GlyphRun& run, const Matrix& ctm, const FillStyle& style) override;
  void stroke_glyphs(const GlyphRun& run, const Matrix& ctm, const StrokeStyle& style) override;
  void show_text_line(const TextLine& line, const Matrix& ctm) override;
  void draw_image(const Bitmap& image, const Matrix& ctm) override;
  // As the PDF takes it, which a trace is of.
  bool takes_jpeg(const Bitmap&) override { return true; }
  // Answers as the cairo device would: the metafile is played onto a surface that keeps nothing.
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

  // A line of the trace's own (a page beginning), at the current depth.
  void note(const std::string& text) { line(text); }

 private:
  void line(const std::string& text);
  void open(const std::string& text);
  void close(const std::string& text);

  std::string& out_;
  int depth_ = 0;
};

}  // namespace pubserver
