// What a PDF holds of the pictures drawn on it: a JPEG drawn whole is carried as its own bytes
// (never decoded, nor compressed again), a picture drawn several times is written once, and
// what changes a picture's pixels, or a JPEG that cannot be read, still goes through pixels.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_tools.h"
#include "render/paint/jpeg_header.h"
#include "render/paint/cairo_device.h"
#include "render/paint/picture_cache.h"
#include "render/paint/shape_painting.h"
#include "render/pdf/pdf_file.h"
#include "scratch_folder.h"

namespace pubserver {
namespace {

using testing::quoted;
using testing::run_tool;
using testing::ScratchFolder;

// A picture of `width` x `height` pixels, its left half red and its right half blue, saved
// by gdk-pixbuf as `type` ("jpeg" or "png").
std::vector<unsigned char> red_and_blue(const char* type, int width = 64, int height = 32) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      guchar* pixel = pixels + y * stride + x * 3;
      const bool left = x < width / 2;
      pixel[0] = left ? 255 : 0;
      pixel[1] = 0;
      pixel[2] = left ? 0 : 255;
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr);
  g_object_unref(pixbuf);
  std::vector<unsigned char> bytes;
  if (saved) bytes.assign(buffer, buffer + size);
  g_free(buffer);
  return bytes;
}

Picture picture_of(const std::vector<unsigned char>& bytes) {
  Picture picture;
  picture.data = librevenge::RVNGBinaryData(bytes.data(), bytes.size());
  return picture;
}

// Each page is 3 x 2 inches; each picture is drawn into its frame on it.
struct Drawing {
  Picture picture;
  Box frame;
};

// The bytes of the PDF, written as `name` in `folder`, that holds one page per list of drawings.
std::string pdf_of(const ScratchFolder& folder, const std::vector<std::vector<Drawing>>& pages,
                   const std::string& name = "pictures.pdf") {
  const std::string target = folder.file(name);
  auto pdf = PdfFile::create(target, true);
  EXPECT_TRUE(pdf);
  if (!pdf) return {};
  const Box page{0, 0, 216, 144};
  for (const std::vector<Drawing>& drawings : pages) {
    {
      CairoDevice device((*pdf)->begin_page(page.width, page.height));
      for (const Drawing& drawing : drawings) draw_picture(device, drawing.picture, drawing.frame, page);
    }
    (*pdf)->end_page();
  }
  EXPECT_TRUE((*pdf)->commit());
  return testing::read_file(target);
}

size_t occurrences(const std::string& haystack, const std::string& needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size())) ++count;
  return count;
}

std::string as_string(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The colour poppler draws at a point of page 1 of the PDF written in `folder`, at one pixel a
// point: red, green and blue.
std::vector<int> colour_at(const ScratchFolder& folder, int x, int y) {
  const std::string stem = folder.file("page");
  run_tool("pdftoppm -r 72 -singlefile -f 1 -l 1 " + quoted(folder.file("pictures.pdf")) + " " + quoted(stem));
  const std::string ppm = testing::read_file(stem + ".ppm");
  std::istringstream in(ppm);
  std::string magic;
  int width = 0;
  int height = 0;
  int depth = 0;
  in >> magic >> width >> height >> depth;
  in.get();
  const size_t start = static_cast<size_t>(in.tellg());
  const size_t at = start + (static_cast<size_t>(y) * width + x) * 3;
  if (magic != "P6" || x >= width || y >= height || at + 3 > ppm.size()) return {};
  return {static_cast<unsigned char>(ppm[at]), static_cast<unsigned char>(ppm[at + 1]), static_cast<unsigned char>(ppm[at + 2])};
}

bool near(const std::vector<int>& colour, int red, int green, int blue) {
  return colour.size() == 3 && std::abs(colour[0] - red) < 60 && std::abs(colour[1] - green) < 60 &&
         std::abs(colour[2] - blue) < 60;
}

const Box frame{36, 36, 144, 72};

// Its own bytes whatever the size its pixels were decoded at: a JPEG finer than the frame needs
// is decoded smaller, and the PDF still draws all of it into the frame.
TEST(PicturesInPdf, AJpegDrawnWholeIsCarriedAsItsOwnBytesAndFillsItsFrame) {
  struct Case {
    const char* name;
    int width;
    int height;
  };
  const Case cases[] = {{"decoded at its own size", 64, 32}, {"decoded smaller than it is", 1000, 500}};
  for (const Case& c : cases) {
    const std::vector<unsigned char> jpeg = red_and_blue("jpeg", c.width, c.height);
    ASSERT_FALSE(jpeg.empty()) << c.name;
    ScratchFolder folder;
    const std::string pdf = pdf_of(folder, {{{picture_of(jpeg), frame}}});
    EXPECT_EQ(occurrences(pdf, as_string(jpeg)), 1u) << c.name << ": the JPEG's bytes, as they are";
    EXPECT_EQ(occurrences(pdf, "/DCTDecode"), 1u) << c.name;
    EXPECT_TRUE(near(colour_at(folder, 36 + 20, 72), 255, 0, 0)) << c.name << ": its left half";
    EXPECT_TRUE(near(colour_at(folder, 180 - 20, 72), 0, 0, 255)) << c.name << ": its right half";
    for (const auto& [x, y] : {std::pair{30, 72}, std::pair{186, 72}, std::pair{100, 30}, std::pair{100, 114}}) {
      EXPECT_TRUE(near(colour_at(folder, x, y), 255, 255, 255)) << c.name << ": nothing outside the frame at " << x << ", " << y;
    }
  }
}

// A picture drawn on every page of a brochure is written once. Drawn twice on one page, it is
// written twice: the page would otherwise name the same image twice among its resources, which
// is a damaged PDF. So too where the document's pictures are decoded once for all its frames.
TEST(PicturesInPdf, APictureDrawnOnSeveralPagesIsWrittenOnce) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    bool decoded_once;
  };
  const Case cases[] = {{"jpeg", red_and_blue("jpeg"), false},
                        {"png", red_and_blue("png"), false},
                        {"png decoded once", red_and_blue("png"), true}};
  for (const Case& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    std::optional<DocumentPictures> pictures;
    if (c.decoded_once) pictures.emplace();
    ScratchFolder folder;
    const Drawing once{picture_of(c.bytes), frame};
    const Drawing again{picture_of(c.bytes), {60, 20, 144, 72}};
    EXPECT_EQ(occurrences(pdf_of(folder, {{once}, {once}, {once}}), "/Subtype /Image"), 1u) << c.name;
    EXPECT_EQ(occurrences(pdf_of(folder, {{once}, {once, again}, {once}}, "twice.pdf"), "/Subtype /Image"), 2u) << c.name;
    const auto check = run_tool("qpdf --check " + quoted(folder.file("twice.pdf")));
    EXPECT_EQ(check.status, 0) << c.name << ": " << check.output;
  }
}

TEST(PicturesInPdf, RecolouredAndTiledJpegsAndDifferentPicturesGoThroughPixels) {
  const std::vector<unsigned char> jpeg = red_and_blue("jpeg");
  Picture recoloured = picture_of(jpeg);
  recoloured.recolour = Rgb{0, 0.5, 0};
  Picture tiled = picture_of(jpeg);
  tiled.tiled = true;
  {
    ScratchFolder folder;
    const std::string pdf = pdf_of(folder, {{{recoloured, frame}}});
    EXPECT_EQ(occurrences(pdf, as_string(jpeg)), 0u);
    EXPECT_EQ(occurrences(pdf, "/DCTDecode"), 0u);
    const std::vector<int> tint = colour_at(folder, 36 + 20, 72);
    ASSERT_EQ(tint.size(), 3u);
    EXPECT_TRUE(tint[1] > tint[0] && tint[1] > tint[2]) << "shown in tints of green";
  }
  {
    ScratchFolder folder;
    EXPECT_EQ(occurrences(pdf_of(folder, {{{tiled, frame}}}), "/DCTDecode"), 0u);
  }
  {
    // The same bytes recoloured and not, and two pictures: four different images.
    ScratchFolder folder;
    const std::string pdf = pdf_of(folder, {{{picture_of(jpeg), frame},
                                             {recoloured, frame},
                                             {picture_of(red_and_blue("jpeg", 32, 32)), frame},
                                             {picture_of(jpeg), {0, 0, 18, 9}}}});
    EXPECT_EQ(occurrences(pdf, "/Subtype /Image"), 4u) << "decoded smaller for a small frame, a picture is another image";
  }
}

// Where `marker` (0xff, then this byte) first comes in `bytes`.
size_t marker_at(const std::vector<unsigned char>& bytes, unsigned char marker) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xff && bytes[i + 1] == marker) return i;
  }
  return bytes.size();
}

// A JPEG is not decoded before its bytes go into the PDF: only its header and the way its
// segments follow one another to its end are read. One whose coded bytes are damaged, or
// whose scan runs to the end of its data without an end marker, is carried as it is (the PDF's
// reader draws what it can of it, as gdk-pixbuf does); one whose segments do not reach its end
// is left to gdk-pixbuf, and one it refuses (cut short in its tables) is left out.
TEST(PicturesInPdf, AJpegIsCarriedUndecodedWhenItsSegmentsRunToItsEnd) {
  const std::vector<unsigned char> jpeg = red_and_blue("jpeg");
  const size_t scan = marker_at(jpeg, 0xda);
  const size_t tables = marker_at(jpeg, 0xdb);
  ASSERT_LT(scan, jpeg.size());
  ASSERT_LT(tables, scan);
  const auto ended = [](std::vector<unsigned char> bytes) {
    bytes.insert(bytes.end(), {0xff, 0xd9});
    return bytes;
  };
  // The scan's header kept, its coded bytes noise without a 0xff.
  std::vector<unsigned char> noise(jpeg.begin(), jpeg.begin() + static_cast<long>(scan + 2 + (jpeg[scan + 2] << 8 | jpeg[scan + 3])));
  for (size_t i = 0; i < 400; ++i) noise.push_back(static_cast<unsigned char>(i * 37 % 255));
  std::vector<unsigned char> zero_padded = jpeg;
  zero_padded.insert(zero_padded.end(), 7, 0);
  // Its first table's count of one-bit codes made 3: two is all one bit holds.
  std::vector<unsigned char> bogus_table = jpeg;
  bogus_table[marker_at(jpeg, 0xc4) + 5] = 3;
  std::vector<unsigned char> trailed = jpeg;
  for (int i = 0; i < 300; ++i) trailed.push_back(static_cast<unsigned char>(i * 91));
  std::vector<unsigned char> fill_bytes = jpeg;
  fill_bytes.insert(fill_bytes.begin() + 2, 0xff);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    size_t carried;  // images carried as their own bytes
  };
  const Case cases[] = {
      {"whole", jpeg, 1},
      {"zero bytes after the end marker", zero_padded, 1},
      {"other bytes after the end marker, as libmspub hands some over", trailed, 1},
      {"coded bytes of noise", ended(noise), 1},
      {"without its end marker, as Publisher keeps some", {jpeg.begin(), jpeg.end() - 2}, 1},
      {"cut short in its tables", {jpeg.begin(), jpeg.begin() + static_cast<long>(tables + 10)}, 0},
      {"a table cut short, then the end marker", ended({jpeg.begin(), jpeg.begin() + static_cast<long>(tables + 10)}), 0},
      {"no scan", ended({jpeg.begin(), jpeg.begin() + static_cast<long>(scan)}), 0},
      {"a Huffman table with more codes than its lengths hold", bogus_table, 0},
      {"fill bytes, which cairo does not read: decoded", fill_bytes, 0},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    const std::string pdf = pdf_of(folder, {{{picture_of(c.bytes), frame}}});
    EXPECT_EQ(occurrences(pdf, "/DCTDecode"), c.carried) << c.name;
    EXPECT_EQ(occurrences(pdf, as_string(c.bytes)), c.carried) << c.name;
    if (c.carried == 0) {
      EXPECT_EQ(run_tool("qpdf --check " + quoted(folder.file("pictures.pdf"))).status, 0) << c.name;
    }
  }
  // Decoded, the picture with fill bytes is drawn from its pixels.
  ScratchFolder folder;
  pdf_of(folder, {{{picture_of(fill_bytes), frame}}});
  EXPECT_TRUE(near(colour_at(folder, 36 + 20, 72), 255, 0, 0));
}

std::vector<unsigned char> segment(unsigned char marker, std::vector<unsigned char> body) {
  std::vector<unsigned char> out;
  out.reserve(body.size() + 4);
  out.push_back(0xff);
  out.push_back(marker);
  out.push_back(static_cast<unsigned char>((body.size() + 2) >> 8));
  out.push_back(static_cast<unsigned char>((body.size() + 2) & 0xff));
  for (unsigned char byte : body) out.push_back(byte);
  return out;
}

std::vector<unsigned char> jpeg_of(std::initializer_list<std::vector<unsigned char>> parts) {
  std::vector<unsigned char> out;
  out.push_back(0xff);
  out.push_back(0xd8);
  for (const auto& part : parts) {
    for (unsigned char byte : part) out.push_back(byte);
  }
  return out;
}

// A frame header: 8 bits, 300 high, 500 wide, `components` components of 3 bytes each.
std::vector<unsigned char> frame_body(int components = 3) {
  std::vector<unsigned char> body{8, 0x01, 0x2c, 0x01, 0xf4, static_cast<unsigned char>(components)};
  for (int i = 0; i < components; ++i) {
    body.push_back(static_cast<unsigned char>(i + 1));
    body.push_back(0x11);
    body.push_back(0);
  }
  return body;
}

TEST(JpegHeader, ReadsTheFrameOfTheKindsAPdfDrawsAndNothingElse) {
  const std::vector<unsigned char> app0 = segment(0xe0, {'J', 'F', 'I', 'F', 0});
  std::vector<unsigned char> frame = segment(0xc0, frame_body());
  std::vector<unsigned char> too_long = frame;
  too_long[3] = 0xff;
  std::vector<unsigned char> short_components = segment(0xc0, frame_body());
  short_components.resize(short_components.size() - 3);
  short_components[3] = static_cast<unsigned char>(short_components.size() - 2);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    std::optional<int> components;  // nothing: no header
  };
  const Case cases[] = {
      {"baseline after an APP0", jpeg_of({app0, frame}), 3},
      {"fill bytes before a marker", jpeg_of({{0xff, 0xff}, app0, frame}), 3},
      {"progressive, grey", jpeg_of({segment(0xc2, frame_body(1))}), 1},
      {"CMYK is read (the caller decides)", jpeg_of({segment(0xc1, frame_body(4))}), 4},
      {"lossless", jpeg_of({segment(0xc3, frame_body())}), std::nullopt},
      {"arithmetic coding", jpeg_of({segment(0xc9, frame_body())}), std::nullopt},
      {"no start of image", std::vector<unsigned char>(frame.begin(), frame.end()), std::nullopt},
      {"scan before any frame", jpeg_of({segment(0xda, {1, 2, 3}), frame}), std::nullopt},
      {"segment longer than the data", jpeg_of({too_long}), std::nullopt},
      {"fewer component bytes than it counts", jpeg_of({short_components}), std::nullopt},
      {"cut inside a length", jpeg_of({{0xff, 0xe0, 0x00}}), std::nullopt},
      {"length below two", jpeg_of({{0xff, 0xe0, 0x00, 0x01}, frame}), std::nullopt},
      {"no width", jpeg_of({segment(0xc0, {8, 0x01, 0x2c, 0, 0, 1, 1, 0x11, 0})}), std::nullopt},
      {"only fill bytes", jpeg_of({{0xff, 0xff, 0xff}}), std::nullopt},
      {"a byte that is no marker", jpeg_of({{0x12, 0x34}, frame}), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<JpegHeader> header = read_jpeg_header(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(header.has_value(), c.components.has_value()) << c.name;
    if (!header) continue;
    EXPECT_EQ(header->components, *c.components) << c.name;
    EXPECT_EQ(header->width, 500) << c.name;
    EXPECT_EQ(header->height, 300) << c.name;
    EXPECT_EQ(header->bits, 8) << c.name;
    EXPECT_EQ(header->fill_bytes, std::string(c.name) == "fill bytes before a marker") << c.name;
  }
}

}  // namespace
}  // namespace pubserver
