#pragma once
// Where the painter's pages go: the PDF file in production, image surfaces in tests.

#include <cairo.h>

#include <string>

namespace pubserver {

class PageCanvas {
 public:
  virtual ~PageCanvas() = default;
  // Starts a page of the given size in points; the surface stays valid until end_page.
  virtual cairo_surface_t* begin_page(double width, double height) = 0;
  virtual void end_page() = 0;
  // Document properties (title, author, subject, keywords), for canvases that keep them.
  enum class Metadata { title, author, subject, keywords };
  virtual void set_metadata(Metadata, const std::string&) {}
};

}  // namespace pubserver
