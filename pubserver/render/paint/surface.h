#pragma once
// An owned cairo surface.

#include <cairo.h>

#include <memory>

namespace pubserver {

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

}  // namespace pubserver
