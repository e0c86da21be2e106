// How close our rendering of each document's first page is to the preview Publisher drew when
// it saved the file. See README.md.
//
//   fidelity_bench FOLDER [--compare PDF_FOLDER] [--images OUT_FOLDER]
//   fidelity_bench --reference FOLDER [--images OUT_FOLDER]
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <poppler.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image_compare.h"
#include "pdf_pages.h"
#include "pubserver/server/malloc_arenas.h"
#include "pubserver/server/quiet_library_logs.h"
#include "reference_mode.h"
#include "render/render.h"
#include "summary_preview.h"

namespace fs = std::filesystem;

namespace {

using fidelity::Surface;
using fidelity::white_image;

// Deleter for the handle in draw_preview, so that each early return there releases it without a
// call of its own.
struct ApiRelease {
  void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

// The preview's size in pixels: the metafile's own logical extent (Publisher draws its
// thumbnails in pixels), with the aspect the clipboard value states where it states one.
std::pair<int, int> preview_size(const fidelity::SummaryPreview& preview, const wmfD_Rect& bounds) {
  double width = bounds.BR.x - bounds.TL.x;
  double height = bounds.BR.y - bounds.TL.y;
  if (preview.width_himetric > 0 && preview.height_himetric > 0) {
    // Width is kept and height recomputed from the stated aspect: bounds of 200x200 with an extent
    // of 10000x5000 give 200x100.
    height = width * preview.height_himetric / preview.width_himetric;
  }
  const double longest = std::max(width, height);
  // Brings the longer side into 128 to 1024 without changing the aspect: 64x32 doubles to 128x64,
  // 200x100 stays, 2048x1024 halves to 1024x512. The bounds must not be empty, which draw_preview
  // checks before calling.
  const double scale = longest < 128 ? 128 / longest : longest > 1024 ? 1024 / longest : 1;
  return {std::max(1, static_cast<int>(std::lround(width * scale))), std::max(1, static_cast<int>(std::lround(height * scale)))};
}

// Reads up to four bytes as a little-endian number, starting from the last: 28 00 00 00 (hex)
// gives 40. It checks no bounds, so callers compare sizes first.
uint32_t le(const unsigned char* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// A device-independent bitmap (BITMAPINFOHEADER, palette, uncompressed rows), on white.
Surface decode_dib(const unsigned char* dib, std::size_t size) {
  // The size test comes first because the header's own length is read from its first four bytes.
  // Headers longer than 40 bytes are accepted; the palette is looked for after the stated length.
  if (size < 40 || le(dib, 4) < 40 || le(dib, 4) > size) return nullptr;
  const auto width = static_cast<int32_t>(le(dib + 4, 4));
  const auto signed_height = static_cast<int32_t>(le(dib + 8, 4));
  const unsigned bits = le(dib + 14, 2);
  const uint32_t compression = le(dib + 16, 4);
  const int height = signed_height < 0 ? -signed_height : signed_height;
  if (compression != 0 || width <= 0 || width > 4096 || height <= 0 || height > 4096 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
    return nullptr;
  }
  const uint32_t used = le(dib + 32, 4);
  // A stated count of 0 means a full palette, 256 entries at 8 bits. A larger count than the depth
  // can index is cut down: 300 at 4 bits becomes 16.
  const std::size_t colours = bits <= 8 ? (used ? std::min<uint32_t>(used, 1u << bits) : 1u << bits) : 0;
  const std::size_t palette = le(dib, 4);
  const std::size_t pixels = palette + 4 * colours;
  // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which round up to 8
  // words, or 32 bytes.
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  // The first test keeps the unsigned subtraction from wrapping. Once enough whole rows are known
  // to fit, the loops below can read them without further checks.
  if (pixels > size || (size - pixels) / stride < static_cast<std::size_t>(height)) return nullptr;
  Surface out = white_image(width, height);
  // Cairo requires a flush before its pixels are touched directly, and the mark_dirty call
  // afterwards so that it sees the new ones.
  cairo_surface_flush(out.get());
  unsigned char* data = cairo_image_surface_get_data(out.get());
  const int out_stride = cairo_image_surface_get_stride(out.get());
  for (int y = 0; y < height; ++y) {
    // A positive height means the bottom row is stored first, so output row 0 reads stored row
    // height - 1; a negative height means top row first.
    const unsigned char* row = dib + pixels + stride * static_cast<std::size_t>(signed_height < 0 ? y : height - 1 - y);
    auto* target = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * out_stride);
    for (int x = 0; x < width; ++x) {
      const unsigned char* bgr = nullptr;
      if (bits <= 8) {
        const unsigned per_byte = 8 / bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and takes the
        // upper half of the byte, while x = 1 shifts by 0 and takes the lower half.
        const unsigned index = (row[x / per_byte] >> ((per_byte - 1 - x % per_byte) * bits)) & ((1u << bits) - 1);
        // An index beyond the palette leaves the pixel white; looking it up would read pixel data
        // as a colour.
        if (index >= colours) continue;
        bgr = dib + palette + 4 * index;
      } else {
        bgr = row + static_cast<std::size_t>(x) * (bits / 8);
      }
      target[x] = static_cast<uint32_t>(bgr[2]) << 16 | static_cast<uint32_t>(bgr[1]) << 8 | bgr[0];
    }
  }
  cairo_surface_mark_dirty(out.get());
  return out;
}

// Most previews are one bitmap blitted over the whole metafile. libwmf draws such a bitmap
// in grey and out of place; the bitmap itself, at its own size, is the preview.
Surface preview_bitmap(const std::vector<unsigned char>& metafile) {
  // The first record follows the 18-byte header of a standard metafile. Each record starts with
  // its length in 16-bit words (4 bytes) and its function number (2 bytes). The search gives up
  // after 64 records.
  std::size_t at = 18;
  for (int records = 0; records < 64 && at + 6 <= metafile.size(); ++records) {
    const uint32_t words = le(&metafile[at], 4);
    const unsigned function = le(&metafile[at + 4], 2);
    // Three words is the size of the record header alone, so a smaller length could not move the
    // walk forward properly. The upper limit keeps the record's end inside the metafile.
    if (words < 3 || words > (metafile.size() - at) / 2) return nullptr;
    const std::size_t end = at + 2 * static_cast<std::size_t>(words);
    // Where the bitmap starts in StretchDIBits, DibStretchBlt and DibBitBlt records.
    const std::size_t dib = function == 0x0f43 ? 28 : function == 0x0b41 ? 26 : function == 0x0940 ? 22 : 0;
    // The first bitmap found decides the result, even when it cannot be decoded. The decoder is
    // given only the bytes left in this record, so it cannot read into the next one.
    if (dib && at + dib < end) return decode_dib(&metafile[at + dib], end - at - dib);
    // Function 0 is the record that ends a metafile. A null result here makes main fall back to
    // draw_preview.
    if (function == 0) return nullptr;
    at = end;
  }
  return nullptr;
}

// The preview metafile drawn by libwmf, on white.
Surface draw_preview(const fidelity::SummaryPreview& preview) {
  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  wmfAPI* raw = nullptr;
  if (wmf_api_create(&raw, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG, &options) !=
      wmf_E_None) {
    // A failed create can still have handed back a handle, and the unique_ptr does not own it yet.
    if (raw) wmf_api_destroy(raw);
    return nullptr;
  }
  std::unique_ptr<wmfAPI, ApiRelease> api(raw);
  wmf_gd_t* device = WMF_GD_GetData(api.get());
  std::string png;
  device->type = wmf_gd_png;
  device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
  device->sink.context = &png;
  // The PNG is handed over in pieces, each appended to the string behind the context pointer.
  // Returning the full length reports the whole piece as written.
  device->sink.function = [](void* context, char* buffer, int length) {
    if (length > 0) static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(length));
    return length;
  };
  // wmf_mem_open takes a pointer to non-const bytes and the preview is const, hence the copy. It
  // has to stay alive until wmf_mem_close.
  std::vector<unsigned char> metafile = preview.metafile;
  if (wmf_mem_open(api.get(), metafile.data(), static_cast<long>(metafile.size())) != wmf_E_None) return nullptr;
  wmfD_Rect bounds{};
  // The scan finds the drawing's bounds without drawing, and the device needs its size before
  // wmf_play. Writing the comparisons negated also rejects bounds that are not numbers.
  if (wmf_scan(api.get(), 0, &bounds) != wmf_E_None || !(bounds.BR.x > bounds.TL.x) || !(bounds.BR.y > bounds.TL.y)) {
    wmf_mem_close(api.get());
    return nullptr;
  }
  const auto [width, height] = preview_size(preview, bounds);
  device->bbox = bounds;
  device->width = static_cast<unsigned>(width);
  device->height = static_cast<unsigned>(height);
  const wmf_error_t played = wmf_play(api.get(), 0, &bounds);
  wmf_mem_close(api.get());
  if (played != wmf_E_None || png.empty()) return nullptr;
  struct Source {
    const std::string& bytes;
    std::size_t at = 0;
  } source{png};
  Surface decoded(cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* out, unsigned length) {
        auto* from = static_cast<Source*>(closure);
        // Cairo asks for exact lengths, so a PNG that ends early is reported as a read error. That
        // shows up in the surface's status below, as cairo returns an error surface and not null.
        if (from->bytes.size() - from->at < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(out, from->bytes.data() + from->at, length);
        from->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &source));
  if (cairo_surface_status(decoded.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  Surface out = white_image(width, height);
  cairo_t* cr = cairo_create(out.get());
  cairo_set_source_surface(cr, decoded.get(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return out;
}

// Page 1 of a PDF stretched to the given size, on white.
Surface draw_pdf_page(const fs::path& pdf, int width, int height) {
  const auto pages = fidelity::PdfPages::open(pdf);
  return pages ? pages->draw(0, width, height) : nullptr;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<unsigned char> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The other tool's PDF for a document: same relative path with ".pdf", or the bare name in
// the folder's top (for a tool that writes every file into one folder).
std::optional<fs::path> other_pdf(const fs::path& folder, const fs::path& relative) {
  // For a/b.pub the candidates are folder/a/b.pdf and then folder/b.pdf, so a mirrored tree wins
  // over a flat one.
  for (const fs::path& candidate : {folder / fs::path(relative).replace_extension(".pdf"),
                                    folder / relative.filename().replace_extension(".pdf")}) {
    if (fs::is_regular_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  // Set up as the server sets itself up.
  pubserver::quiet_library_logs();
  pubserver::share_few_malloc_arenas();
  std::optional<fs::path> compare, images;
  std::optional<fs::path> folder;
  bool against_references = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--reference") {
      against_references = true;
    } else if ((arg == "--compare" || arg == "--images") && i + 1 < argc) {
      (arg == "--compare" ? compare : images) = fs::path(argv[++i]);
    } else if (!folder && arg.rfind("--", 0) != 0) {
      folder = fs::path(arg);
    } else {
      // An unknown option, an option without its value or a second folder all end here. Clearing
      // the folder lets the one check below print the usage text.
      folder.reset();
      break;
    }
  }
  if (!folder || (against_references && compare)) {
    std::fprintf(stderr, "usage: %s FOLDER [--compare PDF_FOLDER] [--images OUT_FOLDER]\n"
                 "       %s --reference FOLDER [--images OUT_FOLDER]\n", argv[0], argv[0]);
    return 2;
  }
  if (against_references) return fidelity::score_against_references(*folder, images);
  std::vector<fs::path> documents;
  for (const auto& entry : fs::recursive_directory_iterator(*folder)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (entry.is_regular_file() && extension == ".pub") documents.push_back(entry.path());
  }
  // Directory iteration has no set order; sorting keeps the rows of two runs comparable.
  std::sort(documents.begin(), documents.end());
  // The process id keeps benchmarks running at the same time from overwriting each other's PDF.
  // The one path is reused for each document.
  const fs::path ours = fs::temp_directory_path() / ("fidelity-" + std::to_string(getpid()) + ".pdf");

  std::printf("%-58s %9s %7s%s\n", "document", "preview", "ours", compare ? "   other" : "");
  double sum_ours = 0, sum_other = 0;
  int scored = 0, scored_other = 0;
  for (const fs::path& document : documents) {
    // As the walk found it: fs::relative follows a linked document to where it lies, and its
    // picture would be written there, out of the folder asked for.
    const fs::path relative = document.lexically_relative(*folder);
    std::printf("%-58s ", relative.c_str());
    const auto preview = fidelity::read_summary_preview(read_file(document));
    Surface drawn = preview ? preview_bitmap(preview->metafile) : nullptr;
    // libwmf draws only what preview_bitmap could not supply. A document with no picture from
    // either is listed as "none" and enters neither mean.
    if (preview && !drawn) drawn = draw_preview(*preview);
    if (!drawn) {
      std::printf("%9s\n", "none");
      continue;
    }
    const int width = cairo_image_surface_get_width(drawn.get());
    const int height = cairo_image_surface_get_height(drawn.get());
    std::printf("%4dx%-4d ", width, height);
    // Our page is drawn at the preview's size because blurred_rgb_ssim needs two images of equal
    // size.
    Surface mine = pubserver::render_pub_to_pdf(document.string(), ours.string()) ? draw_pdf_page(ours, width, height) : nullptr;
    // Removed after each document, so a later failed render cannot be scored on an earlier PDF.
    // Removing a file that does not exist is no error.
    fs::remove(ours);
    if (mine) {
      const double score = fidelity::blurred_rgb_ssim(drawn.get(), mine.get());
      sum_ours += score;
      ++scored;
      std::printf("%7.3f", score);
    } else {
      std::printf("%7s", "failed");
    }
    Surface theirs;
    if (compare) {
      const auto pdf = other_pdf(*compare, relative);
      theirs = pdf ? draw_pdf_page(*pdf, width, height) : nullptr;
      if (theirs) {
        const double score = fidelity::blurred_rgb_ssim(drawn.get(), theirs.get());
        sum_other += score;
        // Counted apart from ours: either side can fail alone, so the two means may cover
        // different documents.
        ++scored_other;
        std::printf(" %7.3f", score);
      } else {
        std::printf(" %7s", "none");
      }
    }
    std::printf("\n");
    if (images) {
      fs::path name = relative;
      // The order is preview, ours, other. Missing pictures are null and left out, so a failed
      // render still gets its image file.
      fidelity::write_side_by_side(*images / name.replace_extension(".png"), {drawn.get(), mine.get(), theirs.get()});
    }
  }
  std::printf("mean over %d scored documents: ours %.3f", scored, scored ? sum_ours / scored : 0.0);
  if (compare) std::printf(", other %.3f over %d", scored_other ? sum_other / scored_other : 0.0, scored_other);
  std::printf("\n");
  return 0;
}
