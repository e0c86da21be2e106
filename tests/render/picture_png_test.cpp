// PNG pictures read by rows: every kind of PNG comes out as the same premultiplied pixels, a
// picture larger than the limit is averaged down to it, and data that is no whole PNG gives
// nothing.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/paint/picture.h"
#include "render/paint/picture_png.h"

namespace pubserver {
namespace {

using Bytes = std::vector<unsigned char>;

// Describes one PNG for png_of to write; the defaults give 8-bit RGB, not interlaced, so a test
// sets only what differs. The depth is in bits a channel, or bits an index for a palette picture.
struct PngKind {
  int colour_type = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  Bytes transparent;  // tRNS: alpha of each palette entry
  png_color_16 transparent_colour{};
  // A flag of its own, because the all-zero colour is a valid transparent colour (black) and could
  // not be told from one left unset.
  bool has_transparent_colour = false;
};

// A PNG written by libpng, from rows already packed in the kind's own layout.
Bytes png_of(int width, int height, const PngKind& kind, const std::vector<Bytes>& rows) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), kind.depth,
               kind.colour_type, kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PLTE, and tRNS below, have to be set before png_write_info, which writes the chunks that come
  // ahead of the pixels.
  if (!kind.palette.empty()) {
    png_set_PLTE(png, info, kind.palette.data(), static_cast<int>(kind.palette.size()));
  }
  if (!kind.transparent.empty()) {
    png_set_tRNS(png, info, kind.transparent.data(), static_cast<int>(kind.transparent.size()), nullptr);
  }
  if (kind.has_transparent_colour) png_set_tRNS(png, info, nullptr, 0, &kind.transparent_colour);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  // libpng takes pointers to writable rows, so the rows are copied. The copies must not be resized
  // or destroyed before png_write_image returns, as the pointers lead into them. That call also
  // makes the seven passes of an interlaced picture itself, so the rows are given whole either
  // way.
  std::vector<Bytes> copies = rows;
  for (Bytes& row : copies) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// RGBA rows, 8 bits a channel, from one 0xAARRGGBB value a pixel.
std::vector<Bytes> rgba_rows(const std::vector<std::vector<uint32_t>>& pixels) {
  std::vector<Bytes> rows;
  for (const auto& line : pixels) {
    Bytes row;
    for (uint32_t pixel : line) {
      // Red, green, blue, then alpha, the order of bytes in a PNG: 0x80112233 becomes 11 22 33 80.
      // The colour stays unmultiplied, as PNG stores it.
      for (int shift : {16, 8, 0, 24}) row.push_back(static_cast<unsigned char>(pixel >> shift));
    }
    rows.push_back(row);
  }
  return rows;
}

// The size comes from the first line and the number of lines, so there must be at least one line
// and all must be equally long.
Bytes rgba_png(const std::vector<std::vector<uint32_t>>& pixels) {
  PngKind kind;
  kind.colour_type = PNG_COLOR_TYPE_RGBA;
  return png_of(static_cast<int>(pixels[0].size()), static_cast<int>(pixels.size()), kind, rgba_rows(pixels));
}

// The image's pixels as cairo keeps them (premultiplied 0xAARRGGBB), an RGB24 one with its
// unused byte read as opaque.
std::vector<std::vector<uint32_t>> pixels_of(cairo_surface_t* image) {
  cairo_surface_flush(image);
  // Cairo leaves the top byte of an RGB24 pixel undefined; unless it is forced to 0xff, comparing
  // whole pixels could fail on it.
  const bool opaque = cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24;
  std::vector<std::vector<uint32_t>> out;
  for (int y = 0; y < cairo_image_surface_get_height(image); ++y) {
    // Rows are found by the stride, which may be more than four bytes a pixel. Read as native
    // 32-bit values, the pixels compare the same on machines of either byte order.
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) +
                                                        y * cairo_image_surface_get_stride(image));
    out.emplace_back();
    for (int x = 0; x < cairo_image_surface_get_width(image); ++x) {
      out.back().push_back(opaque ? (row[x] | 0xff000000u) : row[x]);
    }
  }
  return out;
}

constexpr uint32_t red = 0xffff0000, blue = 0xff0000ff, white = 0xffffffff, black = 0xff000000;

// The limit of 100 x 100 is far above the 2 x 1 pixels, so nothing is averaged and values are
// compared exactly. The format is checked too: kinds with alpha or a tRNS chunk must give ARGB32,
// the others RGB24.
TEST(PngPicture, EveryKindComesOutAsPremultipliedPixels) {
  struct Case {
    std::string name;
    PngKind kind;
    std::vector<Bytes> rows;  // 2 x 1 pixels
    cairo_format_t format;
    std::vector<uint32_t> expected;
  };
  PngKind rgb;
  PngKind grey1;
  grey1.colour_type = PNG_COLOR_TYPE_GRAY;
  grey1.depth = 1;
  PngKind grey16;
  grey16.colour_type = PNG_COLOR_TYPE_GRAY;
  grey16.depth = 16;
  PngKind palette;
  palette.colour_type = PNG_COLOR_TYPE_PALETTE;
  palette.palette = {{255, 0, 0}, {0, 0, 255}};
  palette.transparent = {255, 128};
  PngKind grey_alpha;
  grey_alpha.colour_type = PNG_COLOR_TYPE_GRAY_ALPHA;
  PngKind keyed = rgb;
  keyed.has_transparent_colour = true;
  keyed.transparent_colour.red = 0;
  keyed.transparent_colour.green = 255;
  keyed.transparent_colour.blue = 0;
  PngKind rgb16;
  rgb16.depth = 16;
  PngKind rgba;
  rgba.colour_type = PNG_COLOR_TYPE_RGBA;
  // The rows are packed as each kind stores them. The one-bit row 0x80 holds the bits 1 and 0,
  // white then black; 16-bit samples have their high byte first, so 0x80 0x00 comes out as 0x80.
  // Blue at alpha 128 is premultiplied to 255 * 128 / 255 = 128, hence 0x80000080.
  const std::vector<Case> cases = {
      {"rgb", rgb, {{255, 0, 0, 0, 0, 255}}, CAIRO_FORMAT_RGB24, {red, blue}},
      {"rgba, half transparent", rgba, {{255, 0, 0, 255, 0, 0, 255, 128}}, CAIRO_FORMAT_ARGB32, {red, 0x80000080}},
      {"grey of one bit", grey1, {{0x80}}, CAIRO_FORMAT_RGB24, {white, black}},
      {"grey of 16 bits", grey16, {{0xff, 0xff, 0x80, 0x00}}, CAIRO_FORMAT_RGB24, {white, 0xff808080}},
      {"palette with transparency", palette, {{0, 1}}, CAIRO_FORMAT_ARGB32, {red, 0x80000080}},
      {"grey with alpha", grey_alpha, {{255, 255, 255, 0}}, CAIRO_FORMAT_ARGB32, {white, 0}},
      {"a transparent colour", keyed, {{0, 255, 0, 0, 0, 255}}, CAIRO_FORMAT_ARGB32, {0, blue}},
      {"rgb of 16 bits", rgb16, {{0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}}, CAIRO_FORMAT_RGB24, {red, blue}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = png_of(2, 1, c.kind, c.rows);
    ASSERT_TRUE(png_read_by_rows(bytes.data(), bytes.size()));
    SurfacePtr image = decode_png(bytes.data(), bytes.size(), 100, 100);
    ASSERT_TRUE(image);
    EXPECT_EQ(cairo_image_surface_get_format(image.get()), c.format);
    EXPECT_EQ(pixels_of(image.get()), std::vector<std::vector<uint32_t>>{c.expected});
  }
}

TEST(PngPicture, ALargerPictureIsAveragedDownToTheLimit) {
  struct Case {
    std::string name;
    std::vector<std::vector<uint32_t>> pixels;
    int max_width;
    int max_height;
    std::vector<std::vector<uint32_t>> expected;
  };
  // Each pixel of the result weighs the source pixels by how much of them it covers. Three columns
  // into two gives 1.5 columns each: (255 * 1 + 0 * 0.5) / 1.5 = 170, or 0xaa. In the last case
  // alpha and blue both average to 127.5 and round up to 0x80.
  const std::vector<Case> cases = {
      {"halves keep their colours", {{red, red, blue, blue}, {red, red, blue, blue}}, 2, 1, {{red, blue}}},
      // Three columns into two: the middle one is shared half and half.
      {"a column split between two", {{white, black, white}}, 2, 2, {{0xffaaaaaa, 0xffaaaaaa}}},
      // Rows likewise, the proportions kept by the narrower limit.
      {"rows split between two", {{white}, {black}, {white}}, 5, 2, {{0xffaaaaaa}, {0xffaaaaaa}}},
      // Premultiplied: a transparent red pixel adds no red to its opaque blue neighbour.
      {"transparency weighs its colour", {{0x00ff0000, blue}}, 1, 1, {{0x80000080}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = rgba_png(c.pixels);
    SurfacePtr image = decode_png(bytes.data(), bytes.size(), c.max_width, c.max_height);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixels_of(image.get()), c.expected);
  }
}

TEST(PngPicture, AVeryWidePictureFitsItsLimitAndAveragesEveryRow) {
  // 1,000 x 10 pixels, a white and a black row in turn, into at most 100 x 100: 100 x 1, grey.
  std::vector<std::vector<uint32_t>> pixels;
  // Five white and five black rows average to 127.5, hence the tolerance of 1 around 128. A
  // decoder that picked one row instead of averaging all ten would give 255 or 0.
  for (int y = 0; y < 10; ++y) pixels.emplace_back(1000, y % 2 ? black : white);
  const Bytes bytes = rgba_png(pixels);
  SurfacePtr image = decode_png(bytes.data(), bytes.size(), 100, 100);
  ASSERT_TRUE(image);
  ASSERT_EQ(cairo_image_surface_get_width(image.get()), 100);
  // The height would scale to exactly 1 here. These checks are assertions because the loop below
  // indexes the first row.
  ASSERT_EQ(cairo_image_surface_get_height(image.get()), 1);
  const auto rows = pixels_of(image.get());
  for (uint32_t pixel : rows[0]) {
    EXPECT_EQ(pixel >> 24, 0xffu);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xff), 128, 1);
  }
}

TEST(PngPicture, DataThatIsNoWholePngGivesNothing) {
  const Bytes whole = rgba_png({{red, blue}, {blue, red}});
  // IEND takes the last 12 bytes and the CRC of IDAT the 4 before it, so cutting 20 also removes
  // the last 4 bytes of the compressed data.
  Bytes truncated(whole.begin(), whole.end() - 20);
  Bytes damaged = whole;
  damaged[whole.size() - 20] ^= 0xff;  // inside the pixels: their checksum no longer matches
  // 33 bytes are the 8 of the signature and the 25 of IHDR: a valid size, but no pixels.
  Bytes header_only(whole.begin(), whole.begin() + 33);
  for (const Bytes* bytes : {&truncated, &damaged, &header_only}) {
    EXPECT_FALSE(decode_png(bytes->data(), bytes->size(), 10, 10));
    // The general entry must refuse the data as well, not hand back a partial picture by some
    // other way.
    EXPECT_FALSE(decode_picture(bytes->data(), bytes->size(), 10, 10));
  }
  // Ten bytes end just past the signature, inside the header. Below it, a whole PNG with a zero
  // limit gives nothing either.
  EXPECT_FALSE(decode_png(whole.data(), 10, 10, 10));
  EXPECT_FALSE(decode_png(whole.data(), whole.size(), 0, 10));
}

// The CRC that PNG chunks carry, computed bit by bit: the register starts as all ones and is
// inverted at the end.
uint32_t crc32_of(const unsigned char* data, std::size_t size) {
  uint32_t crc = 0xffffffff;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The mask is all ones when the lowest bit is set and zero otherwise, so the polynomial is
    // applied only when a one is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

TEST(PngPicture, ThePixelsChecksumIsLeftToTheChunksOwn) {
  // The zlib stream's checksum is its last four bytes, at the end of the one IDAT chunk; the
  // chunk's CRC, mended, still vouches for what it holds.
  const Bytes whole = rgba_png({{red, blue}, {blue, red}});
  Bytes mended = whole;
  const std::size_t idat = std::string(whole.begin(), whole.end()).find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  // A chunk's length is big-endian in the four bytes before its type. The top byte is widened
  // first, since shifting it by 24 as an int could reach the sign bit.
  const std::size_t length =
      static_cast<std::size_t>(whole[idat - 4]) << 24 | whole[idat - 3] << 16 | whole[idat - 2] << 8 | whole[idat - 1];
  const std::size_t end = idat + 4 + length;
  // The byte has to be changed before the CRC is computed, or the chunk would be refused like the
  // damaged one in the test above.
  mended[end - 1] ^= 0xff;
  // A chunk's CRC covers its type and data but not its length, so it starts at the type and runs 4
  // bytes more than the data.
  const uint32_t crc = crc32_of(mended.data() + idat, 4 + length);
  for (int i = 0; i < 4; ++i) mended[end + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
  SurfacePtr image = decode_png(mended.data(), mended.size(), 10, 10);
  ASSERT_TRUE(image);
  EXPECT_EQ(pixels_of(image.get()), (std::vector<std::vector<uint32_t>>{{red, blue}, {blue, red}}));
}

TEST(PngPicture, AnInterlacedPictureIsStillDecoded) {
  PngKind interlaced;
  interlaced.interlaced = true;
  std::vector<Bytes> rows(8, Bytes(3 * 8, 0));
  for (Bytes& row : rows) {
    // Sets one channel of each pixel: red for the left four, blue for the right four. At x = 5
    // that is byte 3 * 5 + 2 = 17.
    for (int x = 0; x < 8; ++x) row[3 * x + (x < 4 ? 0 : 2)] = 255;
  }
  const Bytes bytes = png_of(8, 8, interlaced, rows);
  // An interlaced picture spreads its pixels over seven passes, so it is not read by rows and is
  // asked of decode_picture instead.
  EXPECT_FALSE(png_read_by_rows(bytes.data(), bytes.size()));
  SurfacePtr image = decode_picture(bytes.data(), bytes.size(), 8, 8);
  ASSERT_TRUE(image);
  const auto pixels = pixels_of(image.get());
  // Row 3 is an odd row, which Adam7 stores wholly in its last pass, so these colours are right
  // only if the passes were read to the end.
  EXPECT_EQ(pixels[3][0], red);
  EXPECT_EQ(pixels[3][7], blue);
}

}  // namespace
}  // namespace pubserver
