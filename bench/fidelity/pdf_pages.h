#pragma once
// Pages of a PDF drawn by poppler onto cairo images, on white: what both modes of the benchmark
// compare.

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

typedef struct _PopplerDocument PopplerDocument;

namespace fidelity {

struct SurfaceRelease {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

Surface white_image(int width, int height);

class PdfPages {
 public:
  // Empty when poppler cannot open the file.
  static std::optional<PdfPages> open(const std::filesystem::path& pdf);
  PdfPages(PdfPages&& other) noexcept : document_(std::exchange(other.document_, nullptr)) {}
  PdfPages& operator=(PdfPages&&) = delete;
  ~PdfPages();

  int count() const;
  // Width and height in points; {0, 0} for a page that is not there.
  std::pair<double, double> size(int page) const;
  // Page `page` (from 0) stretched to width x height pixels; null when it is not there.
  Surface draw(int page, int width, int height) const;

 private:
  explicit PdfPages(PopplerDocument* document) : document_(document) {}
  PopplerDocument* document_;
};

}  // namespace fidelity
