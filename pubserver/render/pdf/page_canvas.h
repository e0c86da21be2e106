#pragma once
// Where the painter's pages go: the PDF file in production, image surfaces in tests.

#include <cairo.h>

#include <string>

namespace pubserver {

// What drawing keeps about the page it draws on (how often a picture was drawn there, the
// JPEGs it carries) is
// attached to the page's surface under this key. A canvas whose surface outlives a page, as a
// PDF's does, drops it when the page ends.
inline const cairo_user_data_key_t page_data_key{};

class PageCanvas {
 public:
  virtual ~PageCanvas() = default;
  // Starts a page of the given size in points; the surface stays valid until end_page.
  virtual cairo_surface_t* begin_page(double width, double height) = 0;
  virtual void end_page() = 0;
  // Document properties, for canvases that keep them: text, or for the dates ISO 8601
  // ("2018-06-05T12:03:37Z"); the language as BCP 47 ("en-GB").
  enum class Metadata { title, author, subject, keywords, created, modified, language };
  virtual void set_metadata(Metadata, const std::string&) {}
  // A figure of the structure began, with its alternative text (empty for none), for canvases
  // that write it themselves: the figures of a document in order.
  virtual void note_figure(const std::string&) {}
};

}  // namespace pubserver
