/*
 * Scores how alike two cairo images look and writes pictures next to each other for viewing by
 * eye. For a score, each colour channel becomes a row-major plane of doubles, is lightly blurred
 * and goes to ssim, and the three results are averaged. The same blur serves twice, first to
 * soften the picture and then, with a wider kernel, to take the local means inside ssim. These
 * helpers rely on both planes having exactly width times height values, which blurred_rgb_ssim
 * ensures by comparing the sizes first.
 */
#include "image_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fidelity {

namespace {

using Plane = std::vector<double>;

// Gives 2 * radius + 1 weights, so radius 3 gives 7. Dividing by their sum makes them add up to 1,
// so a blur leaves flat areas as bright as they were.
std::vector<double> gaussian_kernel(double sigma, int radius) {
  std::vector<double> kernel(static_cast<std::size_t>(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += kernel[static_cast<std::size_t>(i + radius)] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& k : kernel) k /= sum;
  return kernel;
}

// Separable Gaussian filter; the edge pixels are repeated beyond the border.
Plane blur(const Plane& in, int width, int height, const std::vector<double>& kernel) {
  const int radius = static_cast<int>(kernel.size() / 2);
  Plane across(in.size()), out(in.size());
  // Clamps a coordinate into the image: with a limit of 10, -2 becomes 0 and 11 becomes 9.
  auto at = [](int v, int limit) { return v < 0 ? 0 : v >= limit ? limit - 1 : v; };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum = 0;
      for (int k = -radius; k <= radius; ++k) sum += kernel[static_cast<std::size_t>(k + radius)] * in[static_cast<std::size_t>(y * width + at(x + k, width))];
      across[static_cast<std::size_t>(y * width + x)] = sum;
    }
  }
  // The second pass runs down the columns of the finished first pass. With radius 5 the two passes
  // take 22 products per pixel, where a square window would take 121.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum = 0;
      for (int k = -radius; k <= radius; ++k) sum += kernel[static_cast<std::size_t>(k + radius)] * across[static_cast<std::size_t>(at(y + k, height) * width + x)];
      out[static_cast<std::size_t>(y * width + x)] = sum;
    }
  }
  return out;
}

// One colour channel (shift 16, 8 or 0), alpha composited over white.
Plane channel(cairo_surface_t* surface, int shift) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const bool has_alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  Plane plane(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = row[x];
      // In RGB24 the top byte is undefined, so it must not be read as alpha. For half-transparent
      // black with alpha 128, the sum below gives 0 + 127, as over white.
      const double alpha = has_alpha ? (pixel >> 24) : 255;
      // Premultiplied: the colour already carries its alpha.
      plane[static_cast<std::size_t>(y * width + x)] = static_cast<double>((pixel >> shift) & 0xff) + (255 - alpha);
    }
  }
  return plane;
}

double ssim(const Plane& a, const Plane& b, int width, int height) {
  const auto window = gaussian_kernel(1.5, 5);
  Plane aa(a.size()), bb(a.size()), ab(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    aa[i] = a[i] * a[i];
    bb[i] = b[i] * b[i];
    ab[i] = a[i] * b[i];
  }
  const Plane mean_a = blur(a, width, height, window), mean_b = blur(b, width, height, window);
  const Plane mean_aa = blur(aa, width, height, window), mean_bb = blur(bb, width, height, window);
  const Plane mean_ab = blur(ab, width, height, window);
  constexpr double c1 = (0.01 * 255) * (0.01 * 255);
  constexpr double c2 = (0.03 * 255) * (0.03 * 255);
  double total = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double ma = mean_a[i], mb = mean_b[i];
    // Variance as the mean of the squares less the square of the mean, and covariance likewise,
    // both weighted by the window around the pixel.
    const double va = mean_aa[i] - ma * ma, vb = mean_bb[i] - mb * mb, cov = mean_ab[i] - ma * mb;
    // Identical planes make both factors equal above and below the line, so each pixel adds 1. c1
    // and c2 keep the divisor away from zero in black or flat areas.
    total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
  }
  return a.empty() ? 0 : total / static_cast<double>(a.size());
}

}  // namespace

double blurred_rgb_ssim(cairo_surface_t* a, cairo_surface_t* b) {
  const int width = cairo_image_surface_get_width(a);
  const int height = cairo_image_surface_get_height(a);
  // Images of different or empty size score 0 instead of being scaled to fit.
  if (width != cairo_image_surface_get_width(b) || height != cairo_image_surface_get_height(b) || width <= 0 ||
      height <= 0) {
    return 0;
  }
  const auto light = gaussian_kernel(1.0, 3);
  double sum = 0;
  for (const int shift : {16, 8, 0}) {
    sum += ssim(blur(channel(a, shift), width, height, light), blur(channel(b, shift), width, height, light), width, height);
  }
  return sum / 3;
}

void write_side_by_side(const std::filesystem::path& file, const std::vector<cairo_surface_t*>& images) {
  int width = 0, height = 0;
  for (cairo_surface_t* image : images) {
    if (!image) continue;
    // Each image, the last one too, is followed by a 4-pixel gap: two images 100 wide need 208.
    // The drawing loop has to advance by the same step.
    width += cairo_image_surface_get_width(image) + 4;
    height = std::max(height, cairo_image_surface_get_height(image));
  }
  // With no images left the sizes are 0, and the output becomes a single grey pixel.
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, width), std::max(1, height));
  cairo_t* cr = cairo_create(out);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_paint(cr);
  double x = 0;
  for (cairo_surface_t* image : images) {
    if (!image) continue;
    cairo_set_source_surface(cr, image, x, 0);
    cairo_paint(cr);
    x += cairo_image_surface_get_width(image) + 4;
  }
  cairo_destroy(cr);
  std::filesystem::create_directories(file.parent_path());
  cairo_surface_write_to_png(out, file.c_str());
  cairo_surface_destroy(out);
}

}  // namespace fidelity
