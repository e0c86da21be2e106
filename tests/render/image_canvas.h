/*
 * Each begun page becomes a white cairo surface that the caller draws on and the canvas keeps, so
 * pixel and ink can read the result back by page index, counted from 0 in the order the pages
 * began. Page sizes, the number of ended pages and the metadata calls are gathered in public
 * fields for tests to compare. The canvas holds the surfaces until it is destroyed, so they can be
 * inspected after end_page too.
 */
#pragma once
// A PageCanvas that keeps every page as an image, one pixel per point, for looking at
// what the painter drew.

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render/pdf/page_canvas.h"

namespace pubserver::testing {

struct Rgba {
  int red = 0;
  int green = 0;
  int blue = 0;
  int alpha = 0;
};

class ImageCanvas final : public PageCanvas {
 public:
  ~ImageCanvas() override {
    for (cairo_surface_t* page : pages_) cairo_surface_destroy(page);
  }

  cairo_surface_t* begin_page(double width, double height) override {
    sizes.emplace_back(width, height);
    // The cast drops fractions: a page 595.3 wide gets 595 pixels, while sizes keeps 595.3.
    cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    cairo_t* cr = cairo_create(page);
    // A new ARGB32 surface is transparent black; without this coat of white, ink would count the
    // whole page.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    pages_.push_back(page);
    return page;
  }
  void end_page() override { ++ended; }
  void set_metadata(Metadata key, const std::string& value) override { metadata.emplace_back(key, value); }

  Rgba pixel(size_t page, int x, int y) const {
    cairo_surface_t* surface = pages_.at(page);
    // Cairo may hold back drawing, so a flush must come before its memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    // ARGB32 is one 32-bit value in the machine's own byte order with alpha on top, so shifts work
    // on either endianness. Neither x nor y is checked against the page.
    const uint32_t value = reinterpret_cast<const uint32_t*>(row)[x];
    return {static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff), static_cast<int>(value & 0xff),
            static_cast<int>(value >> 24)};
  }

  // The box around every pixel that is not white; width 0 when the page is blank.
  struct Ink {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right > left ? right - left : 0; }
    int height() const { return bottom > top ? bottom - top : 0; }
  };
  Ink ink(size_t page) const {
    cairo_surface_t* surface = pages_.at(page);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // Starts inside out, so the first inked pixel sets all four edges, and a blank page keeps
    // right below left.
    Ink box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Rgba p = pixel(page, x, y);
        // One channel below 200 is enough: yellow counts as ink, a pale grey of 220 does not.
        if (p.red < 200 || p.green < 200 || p.blue < 200) {
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          // Right and bottom lie one past the last inked pixel: a lone pixel at x = 10 gives 10 to
          // 11, width 1.
          box.right = std::max(box.right, x + 1);
          box.bottom = std::max(box.bottom, y + 1);
        }
      }
    }
    return box;
  }

  std::vector<std::pair<double, double>> sizes;
  int ended = 0;
  std::vector<std::pair<Metadata, std::string>> metadata;

 private:
  std::vector<cairo_surface_t*> pages_;
};

}  // namespace pubserver::testing
