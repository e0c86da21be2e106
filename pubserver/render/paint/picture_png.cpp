#include "picture_png.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace pubserver {

namespace {

constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// IHDR comes first: its length and type, then width, height, bit depth, colour type,
// compression, filter and interlace method.
constexpr std::size_t interlace_offset = 8 + 8 + 12;

struct MemorySource {
  const unsigned char* data;
  std::size_t size;
  std::size_t offset;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (length > source->size - source->offset) png_error(png, "the picture ends early");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng's warnings (a chunk it does not know, a profile it doubts) change nothing drawn.
void on_warning(png_structp, png_const_charp) {}

// One pixel's four channels (red, green, blue, alpha) as the processor adds and multiplies
// them at once.
using Channels = float __attribute__((vector_size(16)));

// Averages rows of RGBA pixels down to the image's size: each source pixel covers 1/sx of an
// image column and 1/sy of an image row, so it falls into at most two of each, weighted by how
// much of it lies in each. Channels are averaged premultiplied, as the image keeps them.
class RowAverager {
 public:
  RowAverager(int source_width, int source_height, cairo_surface_t* image)
      : source_width_(source_width),
        source_height_(source_height),
        width_(cairo_image_surface_get_width(image)),
        height_(cairo_image_surface_get_height(image)),
        stride_(cairo_image_surface_get_stride(image)),
        pixels_(cairo_image_surface_get_data(image)),
        columns_(static_cast<std::size_t>(source_width)),
        line_(static_cast<std::size_t>(width_) + 1),
        rows_{std::vector<Channels>(line_.size()), std::vector<Channels>(line_.size())} {
    // Positions in units of 1/(width * source_width): source column i spans [i * width,
    // (i + 1) * width), image column o spans [o * source_width, (o + 1) * source_width).
    for (int i = 0; i < source_width_; ++i) {
      const std::int64_t start = static_cast<std::int64_t>(i) * width_;
      const std::int64_t end = start + width_;
      const int column = static_cast<int>(start / source_width_);
      const std::int64_t boundary = static_cast<std::int64_t>(column + 1) * source_width_;
      Split& split = columns_[static_cast<std::size_t>(i)];
      split.first = column;
      split.first_share = end > boundary ? static_cast<float>(boundary - start) / width_ : 1.0f;
    }
  }

  void add(const unsigned char* rgba) {
    std::fill(line_.begin(), line_.end(), Channels{});
    Channels* line = line_.data();
    const Split* split = columns_.data();
    for (int i = 0; i < source_width_; ++i, rgba += 4, ++split) {
      const float opacity = rgba[3] * (1.0f / 255);
      const Channels pixel = Channels{static_cast<float>(rgba[0]), static_cast<float>(rgba[1]),
                                      static_cast<float>(rgba[2]), static_cast<float>(rgba[3])} *
                             Channels{opacity, opacity, opacity, 1.0f};
      // The line has a column past the image's last, which takes the last source pixel's
      // share of nothing, so that every pixel is split the same way.
      line[split->first] += pixel * split->first_share;
      line[split->first + 1] += pixel * (1.0f - split->first_share);
    }
    // The same split between this image row and the next, for the source row.
    const std::int64_t start = static_cast<std::int64_t>(source_row_) * height_;
    const std::int64_t end = start + height_;
    const std::int64_t boundary = static_cast<std::int64_t>(row_ + 1) * source_height_;
    const float share = end > boundary ? static_cast<float>(boundary - start) / height_ : 1.0f;
    Channels* this_row = rows_[0].data();
    Channels* next_row = rows_[1].data();
    const std::size_t count = line_.size();
    if (share < 1.0f) {
      for (std::size_t x = 0; x < count; ++x) {
        this_row[x] += line[x] * share;
        next_row[x] += line[x] * (1.0f - share);
      }
    } else {
      for (std::size_t x = 0; x < count; ++x) this_row[x] += line[x];
    }
    ++source_row_;
    if (end >= boundary) {
      write_row();
      std::swap(rows_[0], rows_[1]);
      std::fill(rows_[1].begin(), rows_[1].end(), Channels{});
      ++row_;
    }
  }

 private:
  struct Split {
    int first = 0;
    float first_share = 1;
  };

  void write_row() {
    if (row_ >= height_) return;
    // Each image pixel gathers source_width / width columns of source_height / height rows.
    const float scale = static_cast<float>(width_) * height_ / (static_cast<float>(source_width_) * source_height_);
    auto* out = reinterpret_cast<std::uint32_t*>(pixels_ + static_cast<std::ptrdiff_t>(row_) * stride_);
    const Channels* sums = rows_[0].data();
    for (int x = 0; x < width_; ++x) {
      // Sums of non-negative values: rounding is adding a half and cutting.
      const Channels value = sums[x] * scale + 0.5f;
      const std::uint32_t a = std::min(255u, static_cast<std::uint32_t>(value[3]));
      const auto channel = [&](int c) { return std::min(a, static_cast<std::uint32_t>(value[c])); };
      out[x] = (a << 24) | (channel(0) << 16) | (channel(1) << 8) | channel(2);
    }
  }

  int source_width_;
  int source_height_;
  int width_;
  int height_;
  int stride_;
  unsigned char* pixels_;
  std::vector<Split> columns_;
  std::vector<Channels> line_;
  std::vector<Channels> rows_[2];
  int source_row_ = 0;
  int row_ = 0;
};

// What a decoding holds, owned outside the frame libpng's errors jump back to.
struct Decoding {
  Decoding(const unsigned char* data, std::size_t size, int max_width, int max_height)
      : source{data, size, sizeof signature}, max_width(max_width), max_height(max_height) {}
  Decoding(const Decoding&) = delete;
  Decoding& operator=(const Decoding&) = delete;

  MemorySource source;
  int max_width;
  int max_height;
  png_structp png = nullptr;
  png_infop info = nullptr;
  SurfacePtr image;
  std::vector<unsigned char> row;
  std::unique_ptr<RowAverager> averager;

  ~Decoding() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The image's pixels a row at a time. Beyond the setjmp only plain values and calls that
// return live in this frame, so that libpng's longjmp from an error leaves nothing undone.
bool read_rows(Decoding& decoding) {
  if (setjmp(png_jmpbuf(decoding.png))) return false;
  png_set_read_fn(decoding.png, &decoding.source, read_from_memory);
  png_read_info(decoding.png, decoding.info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colour = 0;
  int interlace = 0;
  png_get_IHDR(decoding.png, decoding.info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (interlace != PNG_INTERLACE_NONE || width == 0 || height == 0 || width > 1000000 || height > 1000000) return false;
  // Every kind of PNG becomes 8-bit RGBA: palettes and grey expanded, a transparent colour
  // made an alpha channel, 16-bit channels cut to their high byte.
  const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(decoding.png, decoding.info, PNG_INFO_tRNS);
  png_set_expand(decoding.png);
  png_set_strip_16(decoding.png);
  if ((colour & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(decoding.png);
  if (!alpha) png_set_filler(decoding.png, 0xff, PNG_FILLER_AFTER);
  png_read_update_info(decoding.png, decoding.info);
  if (png_get_rowbytes(decoding.png, decoding.info) != 4 * static_cast<std::size_t>(width)) return false;

  const int source_width = static_cast<int>(width);
  const int source_height = static_cast<int>(height);
  int target_width = source_width;
  int target_height = source_height;
  if (source_width > decoding.max_width || source_height > decoding.max_height) {
    const double scale = std::min(static_cast<double>(decoding.max_width) / source_width,
                                  static_cast<double>(decoding.max_height) / source_height);
    target_width = std::max(1, static_cast<int>(source_width * scale));
    target_height = std::max(1, static_cast<int>(source_height * scale));
  }
  decoding.image.reset(
      cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, target_width, target_height));
  if (cairo_surface_status(decoding.image.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_flush(decoding.image.get());
  decoding.row.resize(4 * static_cast<std::size_t>(source_width));
  const bool averaged = target_width != source_width || target_height != source_height;
  if (averaged) decoding.averager = std::make_unique<RowAverager>(source_width, source_height, decoding.image.get());
  unsigned char* pixels = cairo_image_surface_get_data(decoding.image.get());
  const int stride = cairo_image_surface_get_stride(decoding.image.get());
  for (int y = 0; y < source_height; ++y) {
    png_read_row(decoding.png, decoding.row.data(), nullptr);
    if (averaged) {
      decoding.averager->add(decoding.row.data());
      continue;
    }
    const unsigned char* in = decoding.row.data();
    auto* out = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < source_width; ++x, in += 4) {
      // cairo wants premultiplied alpha.
      const std::uint32_t a = in[3];
      const std::uint32_t r = (in[0] * a + 127) / 255;
      const std::uint32_t g = (in[1] * a + 127) / 255;
      const std::uint32_t b = (in[2] * a + 127) / 255;
      out[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return true;
}

}  // namespace

bool png_read_by_rows(const unsigned char* data, std::size_t size) {
  return data && size > interlace_offset && std::memcmp(data, signature, sizeof signature) == 0 &&
         std::memcmp(data + 12, "IHDR", 4) == 0 && data[interlace_offset] == 0;
}

SurfacePtr decode_png(const unsigned char* data, std::size_t size, int max_width, int max_height) {
  if (!png_read_by_rows(data, size) || max_width < 1 || max_height < 1) return nullptr;
  Decoding decoding(data, size, max_width, max_height);
  decoding.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!decoding.png) return nullptr;
  decoding.info = png_create_info_struct(decoding.png);
  if (!decoding.info) return nullptr;
  png_set_sig_bytes(decoding.png, sizeof signature);
  // Each chunk's CRC guards its bytes already; zlib's own checksum of the pixels, a twentieth
  // of reading a poster's pictures, adds nothing to that.
  png_set_option(decoding.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  if (!read_rows(decoding)) return nullptr;
  cairo_surface_mark_dirty(decoding.image.get());
  return std::move(decoding.image);
}

}  // namespace pubserver
