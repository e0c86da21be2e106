#include "wmf_picture.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>
// libwmf's bundled gd, for the layout of the image it draws on (its own folder must be on the
// include path: the header includes its neighbours by angle brackets).
#include <libwmf/gd/gd.h>
#include <libwmf/ipa.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "common/sanitizers.h"
#include "metafile_helper.h"

namespace pubserver {

namespace {

struct ApiRelease {
  void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

// libwmf hands the image it drew over (wmf_gd_image) but exports nothing that frees it. Its
// bundled gd allocates with malloc, so the image is released here the way gd's own
// gdImageDestroy releases it.
struct GdImageRelease {
  void operator()(gdImage* image) const {
    if (image->pixels) {
      for (int y = 0; y < image->sy; ++y) std::free(image->pixels[y]);
      std::free(image->pixels);
    }
    if (image->tpixels) {
      std::free(image->_tpixels);
      std::free(image->tpixels);
    }
    std::free(image->polyInts);
    std::free(image->style);
    if (image->clip) {
      std::free(image->clip->list);
      std::free(image->clip);
    }
    std::free(image);
  }
};
using GdImagePtr = std::unique_ptr<gdImage, GdImageRelease>;

// cairo's rounding when it premultiplies a colour channel by alpha.
uint32_t premultiplied(uint32_t alpha, uint32_t colour) {
  const uint32_t product = alpha * colour + 0x80;
  return (product + (product >> 8)) >> 8;
}

// The pixels of libwmf's true-colour image as a cairo surface. gd keeps a 7-bit alpha where
// 0 is opaque; it is widened to 8 bits as gd's PNG writer widens it, so the surface is the
// one a PNG round trip gave, without encoding and decoding it.
SurfacePtr surface_from_gd(const gdImage& image) {
  if (!image.trueColor || !image._tpixels || image.sx <= 0 || image.sy <= 0) return nullptr;
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.sx, image.sy));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.sy; ++y) {
    const int* from = image._tpixels + static_cast<std::ptrdiff_t>(y) * image.sx;
    auto* to = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.sx; ++x) {
      const auto pixel = static_cast<uint32_t>(from[x]);
      const uint32_t gd_alpha = (pixel >> 24) & 0x7f;
      const uint32_t alpha = image.saveAlphaFlag ? 255 - ((gd_alpha << 1) + (gd_alpha >> 7)) : 255;
      if (alpha == 0) {
        to[x] = 0;
        continue;
      }
      uint32_t red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
      if (alpha != 255) {
        red = premultiplied(alpha, red);
        green = premultiplied(alpha, green);
        blue = premultiplied(alpha, blue);
      }
      to[x] = alpha << 24 | red << 16 | green << 8 | blue;
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// libwmf paints the picture on an opaque white ground, while Publisher shows clip art
// over whatever lies behind it. The white that reaches the picture's edge is that ground;
// white enclosed by the drawing (an eye, a cup's inside) is part of the art and stays.
void clear_white_ground(uint32_t* pixels, int width, int height, int stride_pixels) {
  constexpr uint32_t opaque_white = 0xffffffff;
  std::vector<std::pair<int, int>> pending;
  auto visit = [&](int x, int y) {
    uint32_t& pixel = pixels[static_cast<std::ptrdiff_t>(y) * stride_pixels + x];
    if (pixel != opaque_white) return;
    pixel = 0;
    pending.emplace_back(x, y);
  };
  for (int x = 0; x < width; ++x) {
    visit(x, 0);
    visit(x, height - 1);
  }
  for (int y = 0; y < height; ++y) {
    visit(0, y);
    visit(width - 1, y);
  }
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (x > 0) visit(x - 1, y);
    if (x + 1 < width) visit(x + 1, y);
    if (y > 0) visit(x, y - 1);
    if (y + 1 < height) visit(x, y + 1);
  }
}

uint16_t word_at(const unsigned char* data, std::size_t offset) {
  return static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8));
}

wmfD_Rect rect(float x1, float y1, float x2, float y2) {
  return {{std::min(x1, x2), std::min(y1, y2)}, {std::max(x1, x2), std::max(y1, y2)}};
}

// A placeable header (22 bytes, stating the picture's bounds) may come before the standard one
// (18 bytes).
constexpr std::size_t placeable_header_size = 22;
constexpr std::size_t standard_header_size = 18;

bool has_placeable_header(const unsigned char* data, std::size_t size) {
  return size >= placeable_header_size && word_at(data, 0) == 0xcdd7 && word_at(data, 2) == 0x9ac6;
}

// Whether libwmf may read the metafile at all. It sizes a buffer for the records from the
// header's largest record, in words, before it reads any: a header that claims a record larger
// than the whole file (fuzzing found one asking for 2.9 GB) is refused here.
bool header_is_sound(const unsigned char* data, std::size_t size) {
  const std::size_t header = has_placeable_header(data, size) ? placeable_header_size : 0;
  if (size < header + standard_header_size) return false;
  const uint32_t largest_record_words = word_at(data, header + 12) | (static_cast<uint32_t>(word_at(data, header + 14)) << 16);
  return static_cast<uint64_t>(largest_record_words) * 2 <= size;
}

struct DeclaredFrame {
  wmfD_Rect bounds;
  bool placeable;  // a header that exists to state the picture's bounds
};

// The frame a metafile declares: the placeable header's rectangle, or else the window set
// up by its first SetWindowOrg and SetWindowExt records. Like libwmf's own bounds, it is
// measured from the window's origin.
std::optional<DeclaredFrame> declared_frame(const unsigned char* data, std::size_t size) {
  const bool placeable = has_placeable_header(data, size);
  std::size_t offset = (placeable ? placeable_header_size : 0) + standard_header_size;
  std::optional<std::pair<float, float>> origin;
  std::optional<std::pair<float, float>> extent;
  for (int records = 0; records < 64 && offset + 6 <= size && !(origin && extent); ++records) {
    const uint32_t words = word_at(data, offset) | (static_cast<uint32_t>(word_at(data, offset + 2)) << 16);
    const uint16_t function = word_at(data, offset + 4);
    if (words < 3 || words > (size - offset) / 2) break;
    if ((function == 0x020b || function == 0x020c) && words >= 5) {
      const auto y = static_cast<float>(static_cast<int16_t>(word_at(data, offset + 6)));
      const auto x = static_cast<float>(static_cast<int16_t>(word_at(data, offset + 8)));
      (function == 0x020b ? origin : extent) = std::make_pair(x, y);
    }
    offset += static_cast<std::size_t>(words) * 2;
  }
  const auto [origin_x, origin_y] = origin.value_or(std::make_pair(0.0f, 0.0f));
  if (placeable) {
    const auto left = static_cast<int16_t>(word_at(data, 6));
    const auto top = static_cast<int16_t>(word_at(data, 8));
    const auto right = static_cast<int16_t>(word_at(data, 10));
    const auto bottom = static_cast<int16_t>(word_at(data, 12));
    const uint16_t units_per_inch = word_at(data, 14);
    if (right == left || bottom == top || units_per_inch == 0) return std::nullopt;
    // libwmf measures a placeable metafile in points, the header in its own units: left
    // unconverted, the frame held the drawing shrunk into its top left corner.
    const float points = 72.0f / units_per_inch;
    return DeclaredFrame{rect((left - origin_x) * points, (top - origin_y) * points, (right - origin_x) * points,
                              (bottom - origin_y) * points),
                         true};
  }
  if (!extent || extent->first == 0 || extent->second == 0) return std::nullopt;
  return DeclaredFrame{rect(0, 0, extent->first, extent->second), false};
}

// Where on the frame the drawing goes. libwmf frames a picture tightly around what it
// draws. A placeable header's rectangle, or a window the drawing (nearly) fills, is the
// picture's frame, margins and all, stretched over the shape as Publisher stretches
// pictures. A window the drawing fills only in part (WordArt keeps its text in a window
// far larger than the text) is not: the drawing itself is fitted into the shape, keeping
// its proportions, centred.
wmfD_Rect picture_bounds(wmfD_Rect drawn, const std::optional<DeclaredFrame>& declared, int width, int height) {
  if (!declared) return drawn;
  const float drawn_width = drawn.BR.x - drawn.TL.x;
  const float drawn_height = drawn.BR.y - drawn.TL.y;
  const wmfD_Rect frame =
      rect(std::min(drawn.TL.x, declared->bounds.TL.x), std::min(drawn.TL.y, declared->bounds.TL.y),
           std::max(drawn.BR.x, declared->bounds.BR.x), std::max(drawn.BR.y, declared->bounds.BR.y));
  constexpr float nearly_filled = 0.9f;
  if (declared->placeable || (drawn_width >= nearly_filled * (frame.BR.x - frame.TL.x) &&
                              drawn_height >= nearly_filled * (frame.BR.y - frame.TL.y))) {
    return frame;
  }
  const float frame_aspect = static_cast<float>(width) / static_cast<float>(height);
  if (drawn_width / drawn_height < frame_aspect) {
    const float margin = (drawn_height * frame_aspect - drawn_width) / 2;
    drawn.TL.x -= margin;
    drawn.BR.x += margin;
  } else {
    const float margin = (drawn_width / frame_aspect - drawn_height) / 2;
    drawn.TL.y -= margin;
    drawn.BR.y += margin;
  }
  return drawn;
}

using BitmapDraw = void (*)(wmfAPI*, wmfBMP_Draw_t*);

// libwmf's gd device's own bitmap drawing, the same function for every API.
BitmapDraw gd_bitmap_draw(wmfAPI* api) {
  static const BitmapDraw original = static_cast<wmfFunctionReference*>(api->function_reference)->bmp_draw;
  return original;
}

// libwmf's gd device interpolates between a bitmap's rows and columns and, for a bitmap one
// pixel high (or wide), draws a single device column of it (or nothing): metafiles made of
// one-row strips (scanned pictures saved by Publisher 98) came out nearly blank. Such a
// bitmap is handed on doubled, each pixel twice, at half the pixel size: the same picture.
void draw_bitmap(wmfAPI* api, wmfBMP_Draw_t* draw) {
  const bool one_row = draw->crop.h == 1;
  const bool one_column = draw->crop.w == 1;
  const bool inside = draw->crop.w > 0 && draw->crop.h > 0 && draw->crop.x + draw->crop.w <= draw->bmp.width &&
                      draw->crop.y + draw->crop.h <= draw->bmp.height;
  if ((!one_row && !one_column) || !inside) {
    gd_bitmap_draw(api)(api, draw);
    return;
  }
  // One side is a single pixel, so the copy holds at most twice the other side's pixels.
  const unsigned int width = one_column ? 2 : draw->crop.w;
  const unsigned int height = one_row ? 2 : draw->crop.h;
  wmfBMP_Draw_t doubled = *draw;
  doubled.bmp = wmf_ipa_bmp_copy(api, &draw->bmp, width, height);
  if (!doubled.bmp.data) return;
  for (unsigned int y = 0; y < height; ++y) {
    for (unsigned int x = 0; x < width; ++x) {
      wmfRGB colour{};
      const int opacity = wmf_ipa_bmp_color(api, &draw->bmp, &colour, draw->crop.x + (one_column ? 0 : x),
                                            draw->crop.y + (one_row ? 0 : y));
      wmf_ipa_bmp_setcolor(api, &doubled.bmp, &colour, static_cast<unsigned char>(std::clamp(opacity, 0, 255)), x, y);
    }
  }
  doubled.crop = {0, 0, static_cast<U16>(width), static_cast<U16>(height)};
  if (one_row) doubled.pixel_height /= 2;
  if (one_column) doubled.pixel_width /= 2;
  gd_bitmap_draw(api)(api, &doubled);
  wmf_ipa_bmp_free(api, &doubled.bmp);
}

using ApiPtr = std::unique_ptr<wmfAPI, ApiRelease>;

ApiPtr make_gd_api() {
  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  wmfAPI* raw = nullptr;
  if (wmf_api_create(&raw, flags, &options) != wmf_E_None) {
    if (raw) wmf_api_destroy(raw);
    return nullptr;
  }
  return ApiPtr(raw);
}

}  // namespace

std::optional<WmfDeviceBounds> wmf_device_bounds(const unsigned char* data, std::size_t size, int width, int height) {
  if (size > 0x7fffffff || width < 1 || height < 1 || !header_is_sound(data, size)) return std::nullopt;
  ApiPtr api = make_gd_api();
  if (!api) return std::nullopt;
  if (wmf_mem_open(api.get(), const_cast<unsigned char*>(data), static_cast<long>(size)) != wmf_E_None) {
    return std::nullopt;
  }
  wmfD_Rect bounds{};
  const wmf_error_t scanned = wmf_scan(api.get(), 0, &bounds);
  wmf_mem_close(api.get());
  if (scanned != wmf_E_None || !(bounds.BR.x > bounds.TL.x) || !(bounds.BR.y > bounds.TL.y)) return std::nullopt;
  bounds = picture_bounds(bounds, declared_frame(data, size), width, height);
  return WmfDeviceBounds{bounds.TL.x, bounds.TL.y, bounds.BR.x, bounds.BR.y};
}

namespace {

// libwmf's drawing itself, which decode_wmf runs in a child process.
SurfacePtr decode_wmf_here(const unsigned char* data, std::size_t size, int max_width, int max_height) {
  if (size > 0x7fffffff) return nullptr;
  ApiPtr api = make_gd_api();
  if (!api) return nullptr;
  wmf_gd_t* device = WMF_GD_GetData(api.get());
  device->type = wmf_gd_image;
  auto* functions = static_cast<wmfFunctionReference*>(api->function_reference);
  gd_bitmap_draw(api.get());
  functions->bmp_draw = draw_bitmap;

  // libwmf reads but never writes the buffer; its interface just lacks the const.
  if (wmf_mem_open(api.get(), const_cast<unsigned char*>(data), static_cast<long>(size)) != wmf_E_None) return nullptr;
  wmfD_Rect bounds{};
  if (wmf_scan(api.get(), 0, &bounds) != wmf_E_None || !(bounds.BR.x > bounds.TL.x) || !(bounds.BR.y > bounds.TL.y)) {
    wmf_mem_close(api.get());
    return nullptr;
  }
  // Vector art is drawn at the very size it is shown at.
  const int width = max_width;
  const int height = max_height;
  bounds = picture_bounds(bounds, declared_frame(data, size), width, height);
  device->bbox = bounds;
  device->width = static_cast<unsigned int>(width);
  device->height = static_cast<unsigned int>(height);
  const wmf_error_t played = wmf_play(api.get(), 0, &bounds);
  wmf_mem_close(api.get());
  // Owned from here on, whether or not the play succeeded.
  const GdImagePtr image(static_cast<gdImage*>(device->gd_image));
  device->gd_image = nullptr;
  if (played != wmf_E_None || !image) return nullptr;
  SurfacePtr surface = surface_from_gd(*image);
  if (!surface) return nullptr;
  cairo_surface_flush(surface.get());
  clear_white_ground(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface.get())),
                     cairo_image_surface_get_width(surface.get()), cairo_image_surface_get_height(surface.get()),
                     cairo_image_surface_get_stride(surface.get()) / 4);
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// An anonymous mapping shared with a child process; unmapped once.
class SharedPixels {
 public:
  explicit SharedPixels(std::size_t bytes)
      : bytes_(bytes), at_(::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) {}
  ~SharedPixels() {
    if (at_ != MAP_FAILED) ::munmap(at_, bytes_);
  }
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;
  bool mapped() const { return at_ != MAP_FAILED; }
  unsigned char* bytes() const { return static_cast<unsigned char*>(at_); }

 private:
  std::size_t bytes_;
  void* at_;
};

// Whether a child forked now may draw. AddressSanitizer's allocator, as GCC 12 and clang 14
// ship it, takes no lock around fork: a child forked while another thread allocates waits
// forever on that thread's lock, and Pango runs threads of its own. With the sanitizer, a
// process that runs other threads draws metafiles itself (glibc's allocator, which every
// other build uses, is ready for fork).
bool may_fork_to_draw() {
#ifdef TARVOKE_ADDRESS_SANITIZER
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/self/task", error);
  if (error) return false;
  int threads = 0;
  for (const auto& task : tasks) {
    (void)task;
    ++threads;
  }
  return threads == 1;
#else
  return true;
#endif
}

// Draws the metafile into `pixels`, rows of width * 4 bytes; in a child process, which exits
// after.
bool draw_into(const unsigned char* data, std::size_t size, int width, int height, unsigned char* pixels) {
  SurfacePtr drawn = decode_wmf_here(data, size, width, height);
  if (!drawn || cairo_image_surface_get_width(drawn.get()) != width ||
      cairo_image_surface_get_height(drawn.get()) != height) {
    return false;
  }
  cairo_surface_flush(drawn.get());
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const unsigned char* rows = cairo_image_surface_get_data(drawn.get());
  const std::size_t drawn_stride = static_cast<std::size_t>(cairo_image_surface_get_stride(drawn.get()));
  for (int y = 0; y < height; ++y) std::memcpy(pixels + y * stride, rows + y * drawn_stride, stride);
  return true;
}

// Draws in a child forked here, for a process that started no helper.
bool draw_in_child(const unsigned char* data, std::size_t size, int width, int height, unsigned char* pixels) {
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // Never outlives the server, whatever libwmf does.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::_exit(draw_into(data, size, width, height, pixels) ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool start_metafile_drawing_helper(bool (*confine)()) { return start_metafile_helper(draw_into, confine); }

// libwmf's drawing divides by zero on some damaged metafiles (seen with a pen created into
// the slot of a deleted brush), and the signal would end the whole server, the document with
// it. It draws in a child process of its own instead, which hands back the pixels in shared
// memory: a child that dies takes only the picture with it. The child is forked from the
// metafile helper where the process started one (metafile_helper.h), else from here.
SurfacePtr decode_wmf(const unsigned char* data, std::size_t size, int max_width, int max_height) {
  if (size > 0x7fffffff || max_width < 1 || max_height < 1 || !header_is_sound(data, size)) return nullptr;
  const std::size_t stride = static_cast<std::size_t>(max_width) * 4;
  if (static_cast<std::size_t>(max_height) > (std::size_t{1} << 40) / stride) return nullptr;
  const std::size_t pixel_bytes = stride * static_cast<std::size_t>(max_height);
  SharedPixels shared(pixel_bytes);
  if (!shared.mapped()) return nullptr;
  std::optional<bool> drawn = draw_with_metafile_helper(data, size, max_width, max_height, shared.bytes());
  if (!drawn) {
    if (!may_fork_to_draw()) return decode_wmf_here(data, size, max_width, max_height);
    drawn = draw_in_child(data, size, max_width, max_height, shared.bytes());
  }
  if (!*drawn) return nullptr;
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, max_width, max_height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* rows = cairo_image_surface_get_data(surface.get());
  const std::size_t surface_stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()));
  for (int y = 0; y < max_height; ++y) std::memcpy(rows + y * surface_stride, shared.bytes() + y * stride, stride);
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace pubserver
