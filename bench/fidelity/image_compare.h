#pragma once
// How alike two renderings of one page look: SSIM (Wang et al. 2004, 11x11 Gaussian window,
// sigma 1.5) over the R, G and B channels after a light Gaussian blur (sigma 1), which keeps
// anti-aliasing and one-pixel offsets of thin lines from dominating a page-sized thumbnail.

#include <cairo.h>

#include <filesystem>
#include <vector>

namespace fidelity {

// Both surfaces are RGB24 or ARGB32 images of the same size, composited on white.
// 1 for identical pictures; near 0 for unrelated ones.
double blurred_rgb_ssim(cairo_surface_t* a, cairo_surface_t* b);

// Writes the images (nulls left out) side by side on grey as one PNG, making its folder.
void write_side_by_side(const std::filesystem::path& file, const std::vector<cairo_surface_t*>& images);

}  // namespace fidelity
