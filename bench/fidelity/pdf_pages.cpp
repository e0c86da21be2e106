/*
 * Opens a PDF through poppler and draws its pages, counted from 0, into cairo images.
 * PdfPages::open hands out an object only for a document that loaded, and its destructor gives up
 * the reference to it. size and draw check the page number themselves and release each page they
 * fetch.
 */
#include "pdf_pages.h"

#include <poppler.h>

namespace fidelity {

Surface white_image(int width, int height) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  cairo_t* cr = cairo_create(surface.get());
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  return surface;
}

std::optional<PdfPages> PdfPages::open(const std::filesystem::path& pdf) {
  GError* error = nullptr;
  // A file URI needs an absolute path, so a relative one is resolved against the working directory
  // first.
  gchar* uri = g_filename_to_uri(std::filesystem::absolute(pdf).c_str(), nullptr, &error);
  if (!uri) {
    g_clear_error(&error);
    return std::nullopt;
  }
  PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &error);
  g_free(uri);
  if (!document) {
    g_clear_error(&error);
    return std::nullopt;
  }
  return PdfPages(document);
}

PdfPages::~PdfPages() {
  if (document_) g_object_unref(document_);
}

int PdfPages::count() const { return poppler_document_get_n_pages(document_); }

std::pair<double, double> PdfPages::size(int page) const {
  std::pair<double, double> out{0, 0};
  if (page < 0 || page >= count()) return out;
  PopplerPage* p = poppler_document_get_page(document_, page);
  if (!p) return out;
  poppler_page_get_size(p, &out.first, &out.second);
  g_object_unref(p);
  return out;
}

Surface PdfPages::draw(int page, int width, int height) const {
  if (page < 0 || page >= count()) return nullptr;
  PopplerPage* p = poppler_document_get_page(document_, page);
  if (!p) return nullptr;
  Surface out;
  double page_width = 0, page_height = 0;
  poppler_page_get_size(p, &page_width, &page_height);
  // A page without a size would mean dividing by zero below; the result then stays null, and the
  // page is still released.
  if (page_width > 0 && page_height > 0) {
    out = white_image(width, height);
    cairo_t* cr = cairo_create(out.get());
    // The axes are scaled separately, so the page fills the image even if the aspect differs:
    // 612x792 into 306x792 uses 0.5 and 1.
    cairo_scale(cr, width / page_width, height / page_height);
    poppler_page_render(p, cr);
    cairo_destroy(cr);
  }
  g_object_unref(p);
  return out;
}

}  // namespace fidelity
