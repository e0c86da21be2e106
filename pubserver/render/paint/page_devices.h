#pragma once
// Where painted pages go, a device for each: the pages of a canvas (the PDF file, or images in
// tests) drawn with cairo, or a trace of every call.

#include <optional>
#include <string>

#include "cairo_device.h"
#include "drawing_device.h"
#include "render/pdf/page_canvas.h"
#include "trace_device.h"

namespace pubserver {

class PageDevices {
 public:
  virtual ~PageDevices() = default;
  // Starts a page of the given size in points; the device stays valid until end_page.
  virtual DrawingDevice* begin_page(double width, double height) = 0;
  virtual void end_page() = 0;
  virtual void set_metadata(PageCanvas::Metadata, const std::string&) {}
};

// Draws each page of `canvas` with cairo.
class CanvasDevices final : public PageDevices {
 public:
  explicit CanvasDevices(PageCanvas& canvas) : canvas_(canvas) {}
  DrawingDevice* begin_page(double width, double height) override;
  void end_page() override;
  void set_metadata(PageCanvas::Metadata key, const std::string& value) override { canvas_.set_metadata(key, value); }

 private:
  PageCanvas& canvas_;
  std::optional<CairoDevice> device_;
};

// Writes each page's calls to `out`, after a line for the page.
class TraceDevices final : public PageDevices {
 public:
  explicit TraceDevices(std::string& out) : out_(out), device_(out) {}
  DrawingDevice* begin_page(double width, double height) override;
  void end_page() override {}
  void set_metadata(PageCanvas::Metadata key, const std::string& value) override;

 private:
  std::string& out_;
  TraceDevice device_;
  int pages_ = 0;
};

}  // namespace pubserver
