/*
 * Both kinds of output follow the same cycle of begin_page, drawing, then end_page. On a canvas,
 * each page gets a new cairo device over that page's surface, and the pointer handed out dies with
 * it. In a trace, one device serves every page, and page and metadata lines join its calls in the
 * same string.
 */
#include "page_devices.h"

#include <cstdio>

namespace pubserver {

DrawingDevice* CanvasDevices::begin_page(double width, double height) {
  device_.reset();
  cairo_surface_t* surface = canvas_.begin_page(width, height);
  // device_ stays empty here, so callers must check for null before drawing; end_page still works.
  if (!surface) return nullptr;
  device_.emplace(surface, &canvas_);
  return &*device_;
}

void CanvasDevices::end_page() {
  // The device's context goes before the page it draws on ends.
  device_.reset();
  canvas_.end_page();
}

DrawingDevice* TraceDevices::begin_page(double width, double height) {
  char size[64];
  std::snprintf(size, sizeof size, "%.2f x %.2f", width, height);
  // Pages are numbered from 1: a first page of 612 by 792 is noted as "page 1 612.00 x 792.00".
  device_.note("page " + std::to_string(++pages_) + ' ' + size);
  return &device_;
}

void TraceDevices::set_metadata(PageCanvas::Metadata key, const std::string& value) {
  const char* name = "keywords";
  switch (key) {
    case PageCanvas::Metadata::title: name = "title"; break;
    case PageCanvas::Metadata::author: name = "author"; break;
    case PageCanvas::Metadata::subject: name = "subject"; break;
    case PageCanvas::Metadata::keywords: name = "keywords"; break;
    case PageCanvas::Metadata::created: name = "created"; break;
    case PageCanvas::Metadata::modified: name = "modified"; break;
    case PageCanvas::Metadata::language: name = "language"; break;
  }
  std::string text = "metadata " + std::string(name) + " \"";
  // Quotes and backslashes are escaped and a newline becomes a space, so each value stays on one
  // line and its closing quote is unambiguous.
  for (const char c : value) {
    if (c == '"' || c == '\\') text += '\\';
    text += c == '\n' ? ' ' : c;
  }
  out_ += text + "\"\n";
}

}  // namespace pubserver
