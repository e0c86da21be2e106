// The painter, driven the way libmspub drives it: what it draws read from the trace of its
// calls, and from pixels of the pages drawn only where pixels alone show it (gradients'
// blending, transparency, tints, what a metafile's player draws, the extent of text's ink).
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <numbers>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "expected_file.h"
#include "image_canvas.h"
#include "property_lists.h"
#include "render/document/dump.h"
#include "render/layout/text_layout.h"
#include "hand_driven_adapter.h"
#include "render/paint/cairo_device.h"
#include "render/paint/cairo_geometry.h"
#include "render/paint/shape_painting.h"
#include "render/paint/page_items.h"
#include "render/paint/trace_device.h"
#include "render/paint/shape_painting.h"
#include "render/paint/wordart_painting.h"

namespace pubserver {
namespace {

using testing::box;
using testing::ImageCanvas;
using testing::page;
using testing::points;
using testing::Rgba;
using testing::solid_fill;

bool near(const Rgba& pixel, int red, int green, int blue, int tolerance = 40) {
  return std::abs(pixel.red - red) <= tolerance && std::abs(pixel.green - green) <= tolerance &&
         std::abs(pixel.blue - blue) <= tolerance;
}

::testing::AssertionResult is_colour(const Rgba& pixel, int red, int green, int blue) {
  if (near(pixel, red, green, blue)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel is (" << pixel.red << ", " << pixel.green << ", " << pixel.blue
                                       << "), expected (" << red << ", " << green << ", " << blue << ")";
}

// The PNG of an image surface, which it takes.
std::vector<unsigned char> png_of(cairo_surface_t* surface) {
  std::vector<unsigned char> bytes;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<unsigned char>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(surface);
  return bytes;
}

// A PNG of one colour, made by cairo.
std::vector<unsigned char> png(double red, double green, double blue, int size = 4) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, red, green, blue);
  cairo_paint(cr);
  cairo_destroy(cr);
  return png_of(surface);
}

// A Windows metafile with a window of `window` x `window` units holding one red square
// from `from` to `to`, drawn without an outline on no background of its own; placeable
// metafiles state their bounds (the window, one inch) in a header of their own.
std::vector<unsigned char> red_square_wmf(bool placeable = true, uint16_t window = 100, uint16_t from = 25,
                                          uint16_t to = 75) {
  std::vector<unsigned char> out;
  auto word = [&](uint16_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>(value >> 8));
  };
  auto dword = [&](uint32_t value) {
    word(static_cast<uint16_t>(value & 0xffff));
    word(static_cast<uint16_t>(value >> 16));
  };
  if (placeable) {
    const uint16_t header[] = {0xcdd7, 0x9ac6, 0, 0, 0, window, window, window, 0, 0};
    uint16_t checksum = 0;
    for (uint16_t value : header) {
      word(value);
      checksum ^= value;
    }
    word(checksum);
  }
  const std::vector<std::vector<uint16_t>> records = {
      {0x020b, 0, 0},                   // SetWindowOrg
      {0x020c, window, window},         // SetWindowExt
      {0x02fa, 5, 0, 0, 0, 0},          // CreatePenIndirect: null pen
      {0x012d, 0},                      // SelectObject
      {0x02fc, 0, 0x00ff, 0x0000, 0},   // CreateBrushIndirect: solid, red
      {0x012d, 1},                      // SelectObject
      {0x041b, to, to, from, from},     // Rectangle
      {0x0000},                         // EOF
  };
  uint32_t total_words = 9;
  uint32_t max_record = 0;
  for (const auto& record : records) {
    total_words += 2 + static_cast<uint32_t>(record.size());
    max_record = std::max<uint32_t>(max_record, 2 + static_cast<uint32_t>(record.size()));
  }
  word(1);
  word(9);
  word(0x0300);
  dword(total_words);
  word(2);
  dword(max_record);
  word(0);
  for (const auto& record : records) {
    dword(2 + static_cast<uint32_t>(record.size()));
    for (uint16_t value : record) word(value);
  }
  return out;
}

// A placeable metafile with a window of 100 x 100 units whose middle half (25 to 75 both
// ways) is painted red by StretchDIBits records of tiny 24-bit bitmaps, each `columns` x
// `rows` pixels drawn over `step_x` x `step_y` units: one-row strips, one-column strips or
// single pixels, as scanned pictures in Publisher 98 metafiles are stored.
std::vector<unsigned char> red_bitmap_strips_wmf(int columns, int rows, int step_x, int step_y) {
  std::vector<unsigned char> out;
  auto word = [&](uint16_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>(value >> 8));
  };
  auto dword = [&](uint32_t value) {
    word(static_cast<uint16_t>(value & 0xffff));
    word(static_cast<uint16_t>(value >> 16));
  };
  const uint16_t header[] = {0xcdd7, 0x9ac6, 0, 0, 0, 100, 100, 100, 0, 0};
  uint16_t checksum = 0;
  for (uint16_t value : header) {
    word(value);
    checksum ^= value;
  }
  word(checksum);
  const size_t row_bytes = (static_cast<size_t>(columns) * 3 + 3) / 4 * 4;
  const uint32_t bitmap_words = static_cast<uint32_t>((40 + row_bytes * rows) / 2);
  const uint32_t strip_words = 3 + 2 + 9 + bitmap_words;
  const int strips = (50 / step_x) * (50 / step_y);
  word(1);
  word(9);
  word(0x0300);
  dword(9 + 2 * 5 + static_cast<uint32_t>(strips) * strip_words + 3);
  word(0);
  dword(strip_words);
  word(0);
  for (const uint16_t function : {0x020b, 0x020c}) {
    dword(5);
    word(function);
    word(function == 0x020c ? 100 : 0);
    word(function == 0x020c ? 100 : 0);
  }
  for (int y = 25; y + step_y <= 75; y += step_y) {
    for (int x = 25; x + step_x <= 75; x += step_x) {
      dword(strip_words);
      word(0x0f43);                               // StretchDIBits
      dword(0x00cc0020);                          // SRCCOPY
      word(0);                                    // colours are RGB
      word(static_cast<uint16_t>(rows));          // source height, width, y, x
      word(static_cast<uint16_t>(columns));
      word(0);
      word(0);
      word(static_cast<uint16_t>(step_y));        // destination height, width, y, x
      word(static_cast<uint16_t>(step_x));
      word(static_cast<uint16_t>(y));
      word(static_cast<uint16_t>(x));
      dword(40);                                  // BITMAPINFOHEADER
      dword(static_cast<uint32_t>(columns));
      dword(static_cast<uint32_t>(rows));
      word(1);
      word(24);
      for (int i = 0; i < 6; ++i) dword(i == 1 ? static_cast<uint32_t>(row_bytes * rows) : 0);
      for (int row = 0; row < rows; ++row) {
        for (size_t byte = 0; byte < row_bytes; ++byte) out.push_back(byte % 3 == 2 && byte < size_t(columns) * 3 ? 0xff : 0);
      }
    }
  }
  dword(3);
  word(0);
  return out;
}

librevenge::RVNGPropertyList polygon(double x, double y, double width, double height) {
  librevenge::RVNGPropertyList list;
  list.insert("svg:points", points({{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}}));
  return list;
}

librevenge::RVNGPropertyList picture_fill(const std::vector<unsigned char>& bytes, const char* mime) {
  librevenge::RVNGPropertyList list;
  list.insert("draw:fill", "bitmap");
  list.insert("draw:fill-image", librevenge::RVNGBinaryData(bytes.data(), bytes.size()));
  list.insert("librevenge:mime-type", mime);
  list.insert("style:repeat", "stretch");
  list.insert("draw:stroke", "none");
  return list;
}

librevenge::RVNGPropertyList span(const char* colour, double size_inches = 0) {
  librevenge::RVNGPropertyList list;
  list.insert("fo:color", colour);
  list.insert("style:font-name", "Arial");
  if (size_inches > 0) list.insert("fo:font-size", size_inches);
  return list;
}

// The lines of a trace, each without its indent.
std::vector<std::string> trace_lines(const std::string& trace) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find_first_not_of(' ')));
  return lines;
}

// What a trace draws: its lines without their indent, less the structure and artifact marks
// around them (which the tagged PDF's tests look at).
std::string drawing_of(const std::string& trace) {
  std::string out;
  for (const std::string& line : trace_lines(trace)) {
    if (line.rfind("structure ", 0) == 0 || line == "end structure" || line == "artifact" || line == "end artifact") {
      continue;
    }
    out += line + '\n';
  }
  return out;
}

// Whether every line expected is in the trace, whole and in their order (other lines may come
// between them); the trace is shown when one is not.
::testing::AssertionResult traces_in_order(const std::string& trace, const std::vector<std::string>& expected) {
  const std::vector<std::string> lines = trace_lines(trace);
  auto at = lines.begin();
  for (const std::string& line : expected) {
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) return ::testing::AssertionFailure() << "no line \"" << line << "\" in its place in:\n" << trace;
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// The trace's lines that put ink on the page: paths, glyphs, text, pictures and metafiles
// drawn (not those a metafile's player refused); clips, groups and marks put none.
std::vector<std::string> inked_lines(const std::string& trace) {
  std::vector<std::string> out;
  for (const std::string& line : trace_lines(trace)) {
    const std::string word = line.substr(0, line.find(' '));
    const bool inks = word == "fill" || word == "stroke" || word == "fill-glyphs" || word == "stroke-glyphs" ||
                      word == "text-line" || word == "image" ||
                      (word == "metafile" && line.find(" as vectors") != std::string::npos);
    if (inks) out.push_back(line);
  }
  return out;
}

// The glyphs of each run a trace shows, as "id/advance" each, a run a string.
std::vector<std::vector<std::string>> run_glyphs(const std::string& trace) {
  std::vector<std::vector<std::string>> runs;
  for (const std::string& line : trace_lines(trace)) {
    if (line.rfind("run ", 0) != 0) continue;
    std::istringstream glyphs(line.substr(line.find(" glyphs ") + 8));
    runs.emplace_back();
    for (std::string glyph; glyphs >> glyph;) runs.back().push_back(glyph);
  }
  return runs;
}

// The bounds of the points of a path a line of the trace draws, in the space it gives them.
Box path_bounds(const std::string& line) {
  std::istringstream words(line.substr(line.find(" M ")));
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  std::vector<double> numbers;
  for (std::string word; words >> word;) {
    if (word.size() > 1 || std::isdigit(static_cast<unsigned char>(word[0]))) numbers.push_back(std::stod(word));
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
    left = std::min(left, numbers[i]);
    right = std::max(right, numbers[i]);
    top = std::min(top, numbers[i + 1]);
    bottom = std::max(bottom, numbers[i + 1]);
  }
  return {left, top, right - left, bottom - top};
}

// The trace's lines that begin with `start`.
std::vector<std::string> lines_starting(const std::string& trace, const std::string& start) {
  std::vector<std::string> out;
  for (const std::string& line : trace_lines(trace)) {
    if (line.rfind(start, 0) == 0) out.push_back(line);
  }
  return out;
}

// The page chunk a test's only page is named by: what is read for a page is keyed by it, and
// what the tests read here names page 0 unless it says otherwise.
constexpr uint32_t only_page = 0;

// Draws one page of the given size in inches with `draw` in between.
template <class Draw>
void one_page(HandDrivenAdapter& painter, double width, double height, Draw draw) {
  painter.startDocument({});
  painter.startPage(page(width, height));
  draw();
  painter.endPage();
  painter.endDocument();
}

void text_box(HandDrivenAdapter& painter, const librevenge::RVNGPropertyList& frame, const std::vector<std::string>& paragraphs,
              const librevenge::RVNGPropertyList& style) {
  painter.setStyle({});
  painter.startTextObject(frame);
  for (const std::string& text : paragraphs) {
    painter.openParagraph({});
    painter.openSpan(style);
    painter.insertText(text.c_str());
    painter.closeSpan();
    painter.closeParagraph();
  }
  painter.endTextObject();
}

TEST(PainterPages, PagesTakeTheirSizeAndBadSizesFallBack) {
  struct Case {
    double width_inches;
    double height_inches;
    double width_points;
    double height_points;
  };
  const Case cases[] = {
      {8.5, 11, 612, 792},       // as given
      {2, 1, 144, 72},           // small
      {0, -1, 612, 792},         // nonsense: the previous size, here US Letter
      {1e9, 1e-6, 14400, 3},     // beyond what a PDF page can be
  };
  for (const Case& c : cases) {
    ImageCanvas canvas;
    HandDrivenAdapter painter(canvas);
    if (c.width_inches > 1e6) {
      // A page left open is written as the document ends: 14,400 points by 3.
      painter.startPage(page(c.width_inches, c.height_inches));
      painter.endDocument();
      ASSERT_EQ(canvas.sizes.size(), 1u);
    } else {
      one_page(painter, c.width_inches, c.height_inches, [] {});
      ASSERT_EQ(canvas.sizes.size(), 1u);
    }
    EXPECT_DOUBLE_EQ(canvas.sizes[0].first, c.width_points) << c.width_inches;
    EXPECT_DOUBLE_EQ(canvas.sizes[0].second, c.height_points) << c.height_inches;
  }
}

TEST(PainterPages, ADocumentWithoutPagesBecomesOneBlankLetterPage) {
  ImageCanvas canvas;
  HandDrivenAdapter painter(canvas);
  painter.startDocument({});
  painter.endDocument();
  ASSERT_EQ(canvas.sizes.size(), 1u);
  EXPECT_EQ(canvas.sizes[0], std::make_pair(612.0, 792.0));
  EXPECT_EQ(canvas.ended, 1);
  EXPECT_EQ(canvas.ink(0).width(), 0);
}

TEST(PainterPages, APageLeftOpenIsEndedOnce) {
  ImageCanvas canvas;
  HandDrivenAdapter painter(canvas);
  painter.startDocument({});
  painter.startPage(page(2, 2));
  painter.startPage(page(2, 2));
  painter.endDocument();
  painter.endDocument();
  EXPECT_EQ(canvas.ended, 2);
  EXPECT_EQ(painter.pages_drawn(), 2);
}

// Pages 2, 3 and 4 inches wide, each filled with its own colour; the second may be the
// background page. Held pages keep what they drew, and a blank background is left out wherever
// it would come.
TEST(PainterPages, PagesComeInTheGivenOrderAndABlankBackgroundIsLeftOut) {
  struct Case {
    const char* name;
    bool background_draws;
    std::vector<uint32_t> order;  // of the pages' chunks: 10, 11 and 12 as libmspub hands them over
    std::vector<double> expected_widths;  // inches, of the pages written
  };
  const Case cases[] = {
      {"a blank background page", false, {}, {2, 4}},
      {"a background page that draws", true, {}, {2, 3, 4}},
      {"in the document's order", true, {12, 10, 11}, {4, 2, 3}},
      {"in the document's order, the background blank", false, {11, 12, 10}, {4, 2}},
      {"an order for another number of pages", true, {11, 10}, {2, 3, 4}},
      {"an order for other pages", true, {12, 10, 13}, {2, 3, 4}},
  };
  const std::map<double, const char*> colour = {{2.0, "#ff0000"}, {3.0, "#00ff00"}, {4.0, "#0000ff"}};
  for (const Case& c : cases) {
    const auto paint = [&](HandDrivenAdapter& painter) {
      painter.name_pages({10, 11, 12});
      painter.leave_out_when_blank(11);
      if (!c.order.empty()) painter.write_pages_in_order(c.order);
      painter.startDocument({});
      for (double width : {2.0, 3.0, 4.0}) {
        painter.startPage(page(width, 2));
        if (width != 3.0 || c.background_draws) {
          painter.setStyle(solid_fill(colour.at(width)));
          painter.drawPolygon(polygon(0, 0, width, 1));
        }
        painter.endPage();
      }
      painter.endDocument();
    };
    ImageCanvas canvas;
    HandDrivenAdapter painter(canvas);
    paint(painter);
    EXPECT_EQ(canvas.ended, static_cast<int>(c.expected_widths.size())) << c.name;
    EXPECT_EQ(painter.pages_drawn(), static_cast<int>(c.expected_widths.size())) << c.name;

    // Each page written, in its size, holds its own colour.
    std::string trace;
    HandDrivenAdapter tracer(trace);
    paint(tracer);
    std::vector<std::string> expected, pages;
    for (size_t i = 0; i < c.expected_widths.size(); ++i) {
      const double width = c.expected_widths[i];
      char size[64];
      std::snprintf(size, sizeof size, "%.2f x 144.00", width * 72);
      expected.push_back("page " + std::to_string(i + 1) + ' ' + size);
      expected.push_back(std::string("fill ") + colour.at(width));
    }
    for (const std::string& line : trace_lines(trace)) {
      if (line.rfind("page ", 0) == 0) pages.push_back(line);
      if (line.rfind("fill ", 0) == 0) pages.push_back(line.substr(0, line.find(' ', 5)));
    }
    EXPECT_EQ(pages, expected) << c.name << ":\n" << trace;
  }
}

TEST(PainterPages, MasterPageContentIsNotDrawnOnItsOwn) {
  std::string trace;
  HandDrivenAdapter painter(trace);
  one_page(painter, 2, 2, [&] {
    painter.startMasterPage({});
    painter.setStyle(solid_fill("#000000"));
    painter.drawPolygon(polygon(0, 0, 2, 2));
    painter.endMasterPage();
  });
  EXPECT_EQ(drawing_of(trace), "page 1 144.00 x 144.00\n");
}

TEST(PainterPages, DocumentPropertiesReachTheCanvas) {
  ImageCanvas canvas;
  HandDrivenAdapter painter(canvas);
  librevenge::RVNGPropertyList metadata;
  metadata.insert("dc:title", "Class\x06 news");
  metadata.insert("meta:initial-creator", "Nick");
  painter.setDocumentMetaData(metadata);
  // They reach it as the document, once read, is painted.
  EXPECT_TRUE(canvas.metadata.empty());
  painter.endDocument();
  ASSERT_EQ(canvas.metadata.size(), 2u);
  EXPECT_EQ(canvas.metadata[0], std::make_pair(PageCanvas::Metadata::title, std::string("Class news")));
  EXPECT_EQ(canvas.metadata[1], std::make_pair(PageCanvas::Metadata::author, std::string("Nick")));
}

TEST(PainterShapes, SolidPolygonFillsItsInsideOnly) {
  std::string trace;
  HandDrivenAdapter painter(trace);
  one_page(painter, 3, 3, [&] {
    painter.setStyle(solid_fill("#ff0000"));
    painter.drawPolygon(polygon(1, 1, 1, 1));
  });
  EXPECT_EQ(lines_starting(trace, "fill"),
            std::vector<std::string>{"fill #ff0000 M 72.00 72.00 L 144.00 72.00 L 144.00 144.00 L 72.00 144.00 Z M 72.00 72.00"})
      << trace;
  EXPECT_EQ(lines_starting(trace, "stroke"), std::vector<std::string>{}) << trace;
}

TEST(PainterShapes, ArcsInAPathMakeACircle) {
  // Two half-circle arcs of radius 1 inch around (1.5, 1.5).
  librevenge::RVNGPropertyListVector path;
  auto action = [&](const char* kind, double x, double y) {
    librevenge::RVNGPropertyList entry;
    entry.insert("librevenge:path-action", kind);
    entry.insert("svg:x", x);
    entry.insert("svg:y", y);
    entry.insert("svg:rx", 1.0);
    entry.insert("svg:ry", 1.0);
    entry.insert("librevenge:large-arc", 0);
    entry.insert("librevenge:sweep", 1);
    path.append(entry);
  };
  action("M", 0.5, 1.5);
  action("A", 2.5, 1.5);
  action("A", 0.5, 1.5);
  action("Z", 0, 0);
  librevenge::RVNGPropertyList list;
  list.insert("svg:d", path);
  std::string trace;
  HandDrivenAdapter painter(trace);
  one_page(painter, 3, 3, [&] {
    painter.setStyle(solid_fill("#0000ff"));
    painter.drawPath(list);
  });
  // A whole circle of radius 72 around (108, 108), in four quarters.
  EXPECT_EQ(lines_starting(trace, "fill"),
            std::vector<std::string>{"fill #0000ff M 36.00 108.00 C 36.00 68.23 68.23 36.00 108.00 36.00 C 147.77 36.00 "
                                     "180.00 68.23 180.00 108.00 C 180.00 147.77 147.77 180.00 108.00 180.00 C 68.23 "
                                     "180.00 36.00 147.77 36.00 108.00 Z M 36.00 108.00"})
      << trace;
}

TEST(PainterShapes, LinearGradientRunsFromTheTopDownAndTurnsWithItsAngle) {
  for (const double angle : {0.0, 90.0}) {
    librevenge::RVNGPropertyList style;
    style.insert("draw:fill", "gradient");
    style.insert("draw:style", "linear");
    style.insert("draw:start-color", "#ffffff");
    style.insert("draw:end-color", "#000000");
    style.insert("draw:angle", static_cast<int>(angle));
    ImageCanvas canvas;
    HandDrivenAdapter painter(canvas);
    one_page(painter, 2, 2, [&] {
      painter.setStyle(style);
      painter.drawPolygon(polygon(0, 0, 2, 2));
    });
    const Rgba top = canvas.pixel(0, 72, 5);
    const Rgba bottom = canvas.pixel(0, 72, 138);
    const Rgba left = canvas.pixel(0, 5, 72);
    const Rgba right = canvas.pixel(0, 138, 72);
    if (angle == 0) {
      EXPECT_GT(top.red, 200);
      EXPECT_LT(bottom.red, 55);
    } else {
      // Turned counter-clockwise, the start colour moves from the top to the left.
      EXPECT_GT(left.red, 200);
      EXPECT_LT(right.red, 55);
    }
  }
}

// A shape's shading read from its own options (read/escher_2002/shaded_fill.h) replaces the
// gradient libmspub draws for it: dbo1001's page is blue at its edges and pale in the middle,
// where libmspub hands over the pale shade of its list alone.
TEST(PainterShapes, AShadingReadFromTheShapeReplacesLibmspubsGradient) {
  TopLevelShape page_background{.shape = 308, .frame = {-72, -72, 144, 144}};
  Gradient read;
  read.stops = {{0, {0, 0, 1}, 1}, {0.5, {1, 1, 1}, 1}, {1, {0, 0, 1}, 1}};
  page_background.gradient = read;
  librevenge::RVNGPropertyList style;
  style.insert("draw:fill", "gradient");
  librevenge::RVNGPropertyListVector stops;
  librevenge::RVNGPropertyList pale;
  pale.insert("svg:offset", "50%");
  pale.insert("svg:stop-color", "#dbf5f9");
  stops.append(pale);
  style.insert("svg:linearGradient", stops);
  ImageCanvas canvas;
  HandDrivenAdapter painter(canvas);
  painter.name_pages({only_page});
  painter.name_shapes_in_order({{only_page, {page_background}}});
  one_page(painter, 4, 4, [&] {
    painter.setStyle(style);
    painter.drawPolygon(polygon(1, 1, 2, 2));
  });
  EXPECT_TRUE(near(canvas.pixel(0, 144, 76), 0, 0, 255)) << "blue at the top";
  EXPECT_TRUE(near(canvas.pixel(0, 144, 144), 255, 255, 255)) << "white in the middle";
  EXPECT_TRUE(near(canvas.pixel(0, 144, 212), 0, 0, 255)) << "blue at the bottom";
}

// An "alternate process" box (Escher type 176) eight inches by one: libmspub's corners, 2540
// of 21600 along each side, are long flat ellipses (two thirds of an inch across, an eighth
// high); Publisher's are round, a sixth of the shorter side (12 points). A rectangle libmspub
// draws with the same outline keeps it.
TEST(PainterShapes, AnAlternateProcessBoxHasPublishersRoundCorners) {
  const TopLevelShape box{.shape = 7, .frame = {-288, -72, 576, 72}, .shape_type = 176};
  const TopLevelShape other{.shape = 8, .frame = {-288, 36, 576, 72}, .shape_type = 1};
  // libmspub's outline, in inches: quarter ellipses of rx by ry, their control points half way
  // along the tangents.
  const auto barrel = [](double top) {
    const double left = 1, right = 9, bottom = top + 1, rx = 8 * 2540 / 21600.0, ry = 2540 / 21600.0;
    librevenge::RVNGPropertyListVector path;
    const auto add = [&](const char* kind, std::vector<double> points) {
      librevenge::RVNGPropertyList entry;
      entry.insert("librevenge:path-action", kind);
      const char* names[] = {"svg:x1", "svg:y1", "svg:x2", "svg:y2", "svg:x", "svg:y"};
      const std::size_t skip = points.size() == 2 ? 4 : 0;
      for (std::size_t i = 0; i < points.size(); ++i) entry.insert(names[skip + i], points[i]);
      path.append(entry);
    };
    add("M", {left, top + ry});
    add("C", {left, top + ry / 2, left + rx / 2, top, left + rx, top});
    add("L", {right - rx, top});
    add("C", {right - rx / 2, top, right, top + ry / 2, right, top + ry});
    add("L", {right, bottom - ry});
    add("C", {right, bottom - ry / 2, right - rx / 2, bottom, right - rx, bottom});
    add("L", {left + rx, bottom});
    add("C", {left + rx / 2, bottom, left, bottom - ry / 2, left, bottom - ry});
    add("Z", {});
    librevenge::RVNGPropertyList list;
    list.insert("svg:d", path);
    return list;
  };
  ImageCanvas canvas;
  HandDrivenAdapter painter(canvas);
  painter.name_pages({only_page});
  painter.name_shapes_in_order({{only_page, {box, other}}});
  one_page(painter, 10, 4, [&] {
    painter.setStyle(solid_fill("#0000ff"));
    painter.drawPath(barrel(1));
    painter.drawPath(barrel(2.5));
  });
  // Six points in and three down from the top left corner: inside a round corner of 12
  // points, outside libmspub's flat one.
  EXPECT_TRUE(near(canvas.pixel(0, 78, 75), 0, 0, 255)) << "inside Publisher's corner";
  EXPECT_TRUE(is_colour(canvas.pixel(0, 73, 73), 255, 255, 255)) << "the corner itself is round";
  EXPECT_TRUE(near(canvas.pixel(0, 360, 108), 0, 0, 255)) << "the middle";
  EXPECT_TRUE(is_colour(canvas.pixel(0, 78, 183), 255, 255, 255)) << "the rectangle keeps libmspub's outline";
}

// A shading from the centre: nested rectangles, the first colour at the centre and the last at
// every edge alike, where a linear gradient would make bands across the shape.
TEST(PainterShapes, RectangularGradientShadesFromTheCentreOutToEveryEdge) {
  librevenge::RVNGPropertyList style;
  style.insert("draw:fill", "gradient");
  style.insert("libmspub:shade", "center");
  librevenge::RVNGPropertyListVector stops;
  for (const auto& [offset, colour] : {std::pair{"0%", "#ffffff"}, std::pair{"100%", "#000000"}}) {
    librevenge::RVNGPropertyList stop;
    stop.insert("svg:offset", offset);
    stop.insert("svg:stop-color", colour);
    stops.append(stop);
  }
  style.insert("svg:linearGradient", stops);
  ImageCanvas canvas;
  HandDrivenAdapter painter(canvas);
  one_page(painter, 2, 2, [&] {
    painter.setStyle(style);
    painter.drawPolygon(polygon(0, 0, 2, 2));
  });
  EXPECT_GT(canvas.pixel(0, 72, 72).red, 220) << "centre";
  for (const auto& [name, x, y] : {std::tuple{"top", 72, 3}, std::tuple{"bottom", 72, 140}, std::tuple{"left", 3, 72},
                                   std::tuple{"right", 140, 72}, std::tuple{"corner", 3, 3}}) {
    EXPECT_LT(canvas.pixel(0, x, y).red, 35) << name;
  }
  // Halfway out, the same shade on the way up as on the way to the side.
  EXPECT_NEAR(canvas.pixel(0, 72, 36).red, canvas.pixel(0, 36, 72).red, 12);
  EXPECT_NEAR(canvas.pixel(0, 72, 36).red, 128, 25);
}

// Publisher recolours clip art into tints of one colour; libmspub passes that colour with a
// greyscale colour mode. Dark parts take the colour, light parts stay light.
// A picture's transparent colour lets what lies behind it show where the picture is exactly
// that colour, and only there: a crest in a white box shows no box.
TEST(PainterPictures, ATransparentColourShowsWhatLiesBehind) {
  struct Case {
    const char* name;
    std::vector<unsigned char> picture;
    Rgb transparent;
    bool shows_behind;
  };
  const Case cases[] = {
      {"white, transparent", png(1, 1, 1), {1, 1, 1}, true},
      {"blue, transparent", png(0, 0, 1), {0, 0, 1}, true},
      {"blue, white transparent", png(0, 0, 1), {1, 1, 1}, false},
      {"nearly white, white transparent", png(254.0 / 255, 1, 1), {1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 20);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    Picture picture;
    picture.data = librevenge::RVNGBinaryData(c.picture.data(), c.picture.size());
    picture.transparent_colour = c.transparent;
    cairo_destroy(cr);
    {
      CairoDevice device(image);
      draw_picture(device, picture, {0, 0, 20, 20}, {0, 0, 20, 20});
    }
    cairo_surface_flush(image);
    const unsigned char* middle = cairo_image_surface_get_data(image) + 10 * cairo_image_surface_get_stride(image);
    const auto* row = reinterpret_cast<const uint32_t*>(middle);
    EXPECT_EQ((row[10] & 0xffffff) == 0x00ff00, c.shows_behind) << c.name << ": " << std::hex << row[10];
    cairo_surface_destroy(image);
  }
}

// A partly transparent picture shows what lies behind it through it, at its opacity.
TEST(PainterPictures, APartlyTransparentPictureShowsWhatLiesBehind) {
  const std::vector<unsigned char> blue = png(0, 0, 1);
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 20);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  Picture picture;
  picture.data = librevenge::RVNGBinaryData(blue.data(), blue.size());
  picture.opacity = 0.25;
  cairo_destroy(cr);
  {
    CairoDevice device(image);
    draw_picture(device, picture, {0, 0, 20, 20}, {0, 0, 20, 20});
  }
  cairo_surface_flush(image);
  const unsigned char* middle = cairo_image_surface_get_data(image) + 10 * cairo_image_surface_get_stride(image);
  const uint32_t pixel = reinterpret_cast<const uint32_t*>(middle)[10];
  // A quarter blue over white.
  EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xff), 191, 3);
  EXPECT_NEAR(static_cast<int>(pixel & 0xff), 255, 3);
  cairo_surface_destroy(image);
}

TEST(PainterPictures, RecolouredPicturesShowTintsOfTheirColour) {
  struct Case {
    const char* name;
    std::vector<unsigned char> picture;
    int red, green, blue;  // expected at the picture's centre
  };
  const Case cases[] = {
      {"black to the colour", png(0, 0, 0), 255, 200, 0},
      {"white stays white", png(1, 1, 1), 255, 255, 255},
      {"mid grey to a tint", png(0.5, 0.5, 0.5), 255, 228, 128},
  };
  for (const Case& c : cases) {
    librevenge::RVNGPropertyList style = picture_fill(c.picture, "image/png");
    style.insert("draw:color-mode", "greyscale");
    style.insert("draw:red", 1.0, librevenge::RVNG_PERCENT);
    style.insert("draw:green", 200.0 / 255, librevenge::RVNG_PERCENT);
    style.insert("draw:blue", 0.0, librevenge::RVNG_PERCENT);
    ImageCanvas canvas;
    HandDrivenAdapter painter(canvas);
    one_page(painter, 2, 2, [&] {
      painter.setStyle(style);
      painter.drawPolygon(polygon(0, 0, 2, 2));
    });
    EXPECT_TRUE(near(canvas.pixel(0, 72, 72), c.red, c.green, c.blue, 6)) << c.name;
  }
}

TEST(PainterPictures, BitmapFillsShowPngAndWmfPictures) {
  const std::vector<unsigned char> blue = png(0, 0, 1);
  const std::vector<unsigned char> wmf = red_square_wmf();
  ImageCanvas canvas;
  HandDrivenAdapter painter(canvas);
  one_page(painter, 3, 2, [&] {
    painter.setStyle(picture_fill(blue, "image/png"));
    painter.drawPolygon(polygon(0, 0, 1, 1));
    // Green behind the metafile: its ground must let it through.
    painter.setStyle(solid_fill("#00ff00"));
    painter.drawPolygon(polygon(1, 0, 1, 1));
    painter.setStyle(picture_fill(wmf, "image/wmf"));
    painter.drawPolygon(polygon(1, 0, 1, 1));
  });
  EXPECT_TRUE(is_colour(canvas.pixel(0, 36, 36), 0, 0, 255)) << "PNG";
  EXPECT_TRUE(is_colour(canvas.pixel(0, 108, 36), 255, 0, 0)) << "the metafile's square";
  EXPECT_TRUE(is_colour(canvas.pixel(0, 80, 8), 0, 255, 0)) << "around the metafile's drawing";
  EXPECT_TRUE(is_colour(canvas.pixel(0, 36, 108), 255, 255, 255)) << "below both frames";
}

// A shadow lies behind its shape, moved by its offset: a filled shape's (a picture's too) is
// its outline filled, a line's is the line.
TEST(PainterShapes, ShadowsLieBehindTheirShapesMovedByTheirOffset) {
  const std::vector<unsigned char> blue = png(0, 0, 1);
  std::string trace;
  HandDrivenAdapter painter(trace);
  const auto with_shadow = [](librevenge::RVNGPropertyList style) {
    style.insert("draw:shadow", "visible");
    style.insert("draw:shadow-offset-x", 0.25);
    style.insert("draw:shadow-offset-y", 0.25);
    style.insert("draw:shadow-color", "#000000");
    style.insert("draw:shadow-opacity", "50%");
    return style;
  };
  one_page(painter, 4, 2, [&] {
    painter.setStyle(with_shadow(solid_fill("#ff0000")));
    painter.drawPolygon(polygon(0.25, 0.25, 1, 1));
    painter.setStyle(with_shadow(picture_fill(blue, "image/png")));
    painter.drawPolygon(polygon(2.25, 0.25, 1, 1));
  });
  EXPECT_EQ(drawing_of(trace), R"(page 1 288.00 x 144.00
fill #000000 opacity 0.50 at 18.00 18.00 M 18.00 18.00 L 90.00 18.00 L 90.00 90.00 L 18.00 90.00 Z M 18.00 18.00
fill #ff0000 M 18.00 18.00 L 90.00 18.00 L 90.00 90.00 L 18.00 90.00 Z M 18.00 18.00
fill #000000 opacity 0.50 at 18.00 18.00 M 162.00 18.00 L 234.00 18.00 L 234.00 90.00 L 162.00 90.00 Z M 162.00 18.00
clip M 162.00 18.00 L 234.00 18.00 L 234.00 90.00 L 162.00 90.00 Z M 162.00 18.00
clip at 162.00 18.00 M 0.00 0.00 L 72.00 0.00 L 72.00 72.00 L 0.00 72.00 Z M 0.00 0.00
image 4x4 from 95 bytes 6ccb86763a8d3176 matrix 18.00 0.00 0.00 18.00 162.00 18.00
end clip
end clip
)");
}

// Arrowheads sit on a line's ends, pointing out along it, in its colour; libmspub draws a
// line as a closed path there and back.
TEST(PainterShapes, ArrowheadsPointOutAlongTheLineFromItsEnds) {
  struct Case {
    const char* name;
    Arrowhead::Kind start, end;
    bool wide_at_start, wide_at_end;
  };
  const Case cases[] = {
      {"at its end", Arrowhead::Kind::none, Arrowhead::Kind::triangle, false, true},
      {"at its start", Arrowhead::Kind::triangle, Arrowhead::Kind::none, true, false},
      {"open, at both", Arrowhead::Kind::open, Arrowhead::Kind::open, true, true},
  };
  for (const Case& c : cases) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 40);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    GraphicStyle style;
    style.stroke = true;
    style.stroke_width = 2;
    style.stroke_colour = {1, 0, 0};
    style.start_arrow = {c.start, 2, 2};
    style.end_arrow = {c.end, 2, 2};
    cairo_destroy(cr);
    {
      CairoDevice device(image);
      Path there_and_back = line_path(10, 20, 90, 20);
      there_and_back.push_back({PathSegment::Kind::close, {}});
      paint_path(device, there_and_back, style, true, {0, 0, 100, 40});
    }
    cairo_surface_flush(image);
    // A wide, long arrowhead (5 line widths each way) reaches 3 points off the line 7 points
    // back from its tip, where the line alone does not.
    const auto red_at = [&](int x, int y) {
      const unsigned char* at = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
      return ((reinterpret_cast<const uint32_t*>(at)[x] >> 8) & 0xff) < 128;
    };
    EXPECT_TRUE(red_at(50, 20)) << c.name << ": the line";
    EXPECT_FALSE(red_at(50, 17)) << c.name << ": beside the line";
    EXPECT_EQ(red_at(16, 17) && red_at(16, 22), c.wide_at_start) << c.name << ": at the start";
    EXPECT_EQ(red_at(83, 17) && red_at(83, 22), c.wide_at_end) << c.name << ": at the end";
    cairo_surface_destroy(image);
  }
}

// A picture's border is the line of the outline the picture fills: drawn over the picture's
// edge once the picture is in, half of it outside.
TEST(PainterPictures, APictureFillsOutlineIsStrokedAfterThePicture) {
  const std::vector<unsigned char> blue = png(0, 0, 1);
  std::string trace;
  HandDrivenAdapter painter(trace);
  one_page(painter, 3, 3, [&] {
    librevenge::RVNGPropertyList style = picture_fill(blue, "image/png");
    style.insert("draw:stroke", "solid");
    style.insert("svg:stroke-color", "#000000");
    style.insert("svg:stroke-width", 6.0 / 72);
    painter.setStyle(style);
    painter.drawPolygon(polygon(1, 1, 1, 1));
  });
  EXPECT_EQ(drawing_of(trace), R"(page 1 216.00 x 216.00
clip M 72.00 72.00 L 144.00 72.00 L 144.00 144.00 L 72.00 144.00 Z M 72.00 72.00
clip at 72.00 72.00 M 0.00 0.00 L 72.00 0.00 L 72.00 72.00 L 0.00 72.00 Z M 0.00 0.00
image 4x4 from 95 bytes 6ccb86763a8d3176 matrix 18.00 0.00 0.00 18.00 72.00 72.00
end clip
end clip
stroke #000000 width 6.00 M 72.00 72.00 L 144.00 72.00 L 144.00 144.00 L 72.00 144.00 Z M 72.00 72.00
)");
}

TEST(PainterPictures, MetafilesKeepTheirMarginsUnlessTheirWindowIsMostlyEmpty) {
  // Each metafile fills a shape two inches wide and one high, over green.
  struct Case {
    const char* name;
    std::vector<unsigned char> wmf;
    bool red_at_left_quarter;  // (0.25 inch, 0.5 inch)
    bool red_at_centre_left;   // (0.75 inch, 0.5 inch)
  };
  const Case cases[] = {
      // Stretched with its margins: the square covers the middle half of the shape.
      {"placeable, square in the middle half", red_square_wmf(true, 100, 25, 75), false, true},
      // A window the square fills is stretched over the whole shape.
      {"bare, square filling its window", red_square_wmf(false, 1000, 0, 1000), true, true},
      // A window the square fills a tenth of: the square is fitted, still square, centred:
      // one inch wide in the middle of the two.
      {"bare, square in a tenth of its window", red_square_wmf(false, 1000, 450, 550), false, true},
  };
  for (const Case& c : cases) {
    ImageCanvas canvas;
    HandDrivenAdapter painter(canvas);
    one_page(painter, 2, 1, [&] {
      painter.setStyle(solid_fill("#00ff00"));
      painter.drawPolygon(polygon(0, 0, 2, 1));
      painter.setStyle(picture_fill(c.wmf, "image/wmf"));
      painter.drawPolygon(polygon(0, 0, 2, 1));
    });
    EXPECT_TRUE(c.red_at_left_quarter ? is_colour(canvas.pixel(0, 18, 36), 255, 0, 0)
                                      : is_colour(canvas.pixel(0, 18, 36), 0, 255, 0))
        << c.name;
    EXPECT_TRUE(c.red_at_centre_left ? is_colour(canvas.pixel(0, 60, 36), 255, 0, 0)
                                     : is_colour(canvas.pixel(0, 60, 36), 0, 255, 0))
        << c.name;
    EXPECT_TRUE(is_colour(canvas.pixel(0, 72, 36), 255, 0, 0)) << c.name << ": the centre";
  }
}

TEST(PainterPictures, MetafileBitmapsOnePixelHighOrWideAreDrawnWhole) {
  // The same red square made of one bitmap, of one-row strips, of one-column strips and of
  // single pixels: each is drawn as the whole square.
  auto red_area = [](const std::vector<unsigned char>& wmf) {
    ImageCanvas canvas;
    HandDrivenAdapter painter(canvas);
    one_page(painter, 1, 1, [&] {
      painter.setStyle(picture_fill(wmf, "image/wmf"));
      painter.drawPolygon(polygon(0, 0, 1, 1));
    });
    int red = 0;
    for (int y = 0; y < 72; ++y) {
      for (int x = 0; x < 72; ++x) red += is_colour(canvas.pixel(0, x, y), 255, 0, 0) ? 1 : 0;
    }
    return std::pair{red, canvas.ink(0)};
  };
  const auto [whole, whole_ink] = red_area(red_bitmap_strips_wmf(5, 5, 50, 50));
  ASSERT_GT(whole, 400) << "one bitmap draws the square";
  struct Case {
    const char* name;
    std::vector<unsigned char> wmf;
  };
  const Case cases[] = {
      {"one-row strips", red_bitmap_strips_wmf(5, 1, 50, 1)},
      {"one-column strips", red_bitmap_strips_wmf(1, 5, 1, 50)},
      {"single pixels", red_bitmap_strips_wmf(1, 1, 10, 10)},
  };
  for (const Case& c : cases) {
    const auto [red, ink] = red_area(c.wmf);
    EXPECT_NEAR(red, whole, whole / 20) << c.name;
    EXPECT_NEAR(ink.left, whole_ink.left, 1) << c.name;
    EXPECT_NEAR(ink.right, whole_ink.right, 1) << c.name;
    EXPECT_NEAR(ink.top, whole_ink.top, 1) << c.name;
    EXPECT_NEAR(ink.bottom, whole_ink.bottom, 1) << c.name;
  }
}

// Pictures read from the document itself (read/chunks_2k/pictures.h) are drawn at their frame, measured
// from the page's centre.
TEST(PainterPictures, PicturesReadFromTheDocumentAreDrawnAtTheirFrame) {
  const std::vector<unsigned char> green = png(0, 1, 0);
  PictureOnPage read;
  read.frame = {-36, -36, 72, 72};  // the page's middle inch
  read.data = librevenge::RVNGBinaryData(green.data(), green.size());
  std::string trace;
  HandDrivenAdapter painter(trace);
  painter.name_pages({only_page});
  painter.add_pictures_read_from_document({read});
  one_page(painter, 4, 4, [] {});
  EXPECT_EQ(drawing_of(trace), R"(page 1 288.00 x 288.00
clip at 108.00 108.00 M 0.00 0.00 L 72.00 0.00 L 72.00 72.00 L 0.00 72.00 Z M 0.00 0.00
image 4x4 from 93 bytes 77e6fcfa44c26e55 matrix 18.00 0.00 0.00 18.00 108.00 108.00
end clip
)");
}

TEST(PainterPictures, TurnedPictureFillsItsTurnedFrame) {
  // A 2 x 0.5 inch picture turned by 90 degrees: its outline stands upright.
  const std::vector<unsigned char> blue = png(0, 0, 1);
  librevenge::RVNGPropertyList style = picture_fill(blue, "image/png");
  style.insert("librevenge:rotate", 90);
  std::string trace;
  HandDrivenAdapter painter(trace);
  one_page(painter, 3, 3, [&] {
    painter.setStyle(style);
    painter.drawPolygon(polygon(1.25, 0.5, 0.5, 2));
  });
  // The picture's own frame, 144 by 36, turned a quarter clockwise into the upright outline.
  EXPECT_EQ(drawing_of(trace), R"(page 1 216.00 x 216.00
clip M 90.00 36.00 L 126.00 36.00 L 126.00 180.00 L 90.00 180.00 Z M 90.00 36.00
clip matrix 0.00 1.00 -1.00 0.00 126.00 36.00 M 0.00 0.00 L 144.00 0.00 L 144.00 36.00 L 0.00 36.00 Z M 0.00 0.00
image 4x4 from 95 bytes 6ccb86763a8d3176 matrix 0.00 36.00 -9.00 0.00 126.00 36.00
end clip
end clip
)");
}

// A PNG whose top half is red and bottom half blue, made by cairo.
std::vector<unsigned char> red_over_blue_png() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 0, 0, 4, 2);
  cairo_fill(cr);
  cairo_destroy(cr);
  return png_of(surface);
}

TEST(PainterPictures, PictureTurnsClockwiseWithTheOutlineLibmspubTurned) {
  // libmspub hands over a 2 x 0.5 inch picture frame turned 30 degrees clockwise as its
  // turned outline, with the angle in the fill: the picture must fill that outline the
  // right way up, its top half along the outline's turned top edge.
  const double turn = 30 * 3.14159265358979323846 / 180;
  const double cx = 108, cy = 108, half_w = 72, half_h = 18;
  auto turned = [&](double x, double y) {
    return std::pair<double, double>{cx + x * std::cos(turn) - y * std::sin(turn), cy + x * std::sin(turn) + y * std::cos(turn)};
  };
  auto corner = [&](double x, double y) {
    const auto [px, py] = turned(x, y);
    return std::pair<double, double>{px / 72, py / 72};
  };
  librevenge::RVNGPropertyList style = picture_fill(red_over_blue_png(), "image/png");
  style.insert("librevenge:rotate", 30);
  librevenge::RVNGPropertyList outline;
  outline.insert("svg:points", points({corner(-half_w, -half_h), corner(half_w, -half_h), corner(half_w, half_h),
                                       corner(-half_w, half_h)}));
  std::string trace;
  HandDrivenAdapter painter(trace);
  one_page(painter, 3, 3, [&] {
    painter.setStyle(style);
    painter.drawPolygon(outline);
  });
  // Turned 30 degrees clockwise about the outline's top left corner, the picture's top row
  // along the outline's top edge (neither mirrored nor upside down).
  EXPECT_EQ(drawing_of(trace), R"(page 1 216.00 x 216.00
clip M 54.64 56.41 L 179.36 128.41 L 161.36 159.59 L 36.64 87.59 Z M 54.64 56.41
clip matrix 0.87 0.50 -0.50 0.87 54.65 56.41 M 0.00 0.00 L 144.00 0.00 L 144.00 36.01 L 0.00 36.01 Z M 0.00 0.00
image 4x4 from 97 bytes 9de6f4b0539ad22e matrix 31.18 18.00 -4.50 7.80 54.65 56.41
end clip
end clip
)");
}

TEST(PainterPictures, UnreadableAndAbsurdPicturesAreLeftOut) {
  const std::vector<unsigned char> garbage(300, 0x5a);
  std::vector<unsigned char> truncated = png(1, 0, 0);
  truncated.resize(truncated.size() / 2);
  std::vector<unsigned char> broken_wmf = red_square_wmf();
  broken_wmf[40] = 0xff;  // the first record claims a size far beyond the file
  broken_wmf[41] = 0xff;
  for (const auto& bytes : {garbage, truncated, broken_wmf}) {
    std::string trace;
    HandDrivenAdapter painter(trace);
    // The decoders' complaints (libwmf prints its own on stdout) would reach the server's
    // protocol channel.
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    one_page(painter, 2, 2, [&] {
      painter.setStyle(picture_fill(bytes, "image/png"));
      painter.drawPolygon(polygon(0, 0, 2, 2));
    });
    std::fflush(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(inked_lines(trace), std::vector<std::string>{}) << trace;
  }
  // A frame thousands of inches wide (libmspub reads some old files that way) is not
  // decoded at that size, nor drawn.
  std::string trace;
  HandDrivenAdapter painter(trace);
  const std::vector<unsigned char> red = png(1, 0, 0);
  librevenge::RVNGPropertyList object = box(-2000, -10, 4000, 20);
  object.insert("librevenge:mime-type", "image/png");
  object.insert("office:binary-data", librevenge::RVNGBinaryData(red.data(), red.size()));
  one_page(painter, 2, 2, [&] { painter.drawGraphicObject(object); });
  EXPECT_EQ(inked_lines(trace), std::vector<std::string>{}) << trace;
}

// The line starts at the box's left edge, its baseline the font's ascent below the box's top,
// in the run's colour and size; two words at 20 points, well inside the box's 144 points.
TEST(PainterText, TextIsDrawnInsideItsBoxInItsColour) {
  std::string trace;
  HandDrivenAdapter painter(trace);
  one_page(painter, 4, 3, [&] { text_box(painter, box(1, 1, 2, 1), {"Hello world"}, span("#ff0000", 20.0 / 72)); });
  EXPECT_TRUE(traces_in_order(
      trace, {"text-line from 72.00 89.56",
              "run \"Hello world\" #ff0000 \"Liberation Sans 20px\" from 72.00 89.56 glyphs 43/14.44 72/11.12 79/4.44 "
              "79/4.44 82/11.12 3/5.56 90/14.44 82/11.12 85/6.66 79/4.44 71/11.12",
              "end text-line"}));
}

TEST(PainterText, TextWithoutASizeGetsTheDefaultSize) {
  std::string sized, unsized;
  {
    HandDrivenAdapter painter(sized);
    one_page(painter, 4, 2, [&] { text_box(painter, box(0, 0, 4, 2), {"HHHH"}, span("#000000", 10.0 / 72)); });
  }
  {
    HandDrivenAdapter painter(unsized);
    one_page(painter, 4, 2, [&] { text_box(painter, box(0, 0, 4, 2), {"HHHH"}, span("#000000")); });
  }
  EXPECT_TRUE(traces_in_order(unsized, {"run \"HHHH\" #000000 \"Liberation Sans 10px\" from 0.00 8.78 glyphs 43/7.22 "
                                        "43/7.22 43/7.22 43/7.22"}));
  EXPECT_EQ(unsized, sized);
}

// Wrapped to the box's 108 points, the lines that fit its inch shown, those beyond it overflow.
TEST(PainterText, LongTextWrapsToTheBoxAndOverflowStaysHidden) {
  std::string trace;
  HandDrivenAdapter painter(trace);
  const std::vector<std::string> story(30, "Many words that go on and on and need several lines in a narrow box.");
  one_page(painter, 4, 6, [&] { text_box(painter, box(1, 1, 1.5, 1), story, span("#000000", 12.0 / 72)); });
  EXPECT_EQ(lines_starting(trace, "text-line"),
            (std::vector<std::string>{"text-line from 72.00 82.54", "text-line from 72.00 95.60", "text-line from 72.00 108.66",
                                      "text-line from 72.00 121.72", "text-line from 72.00 134.78"}))
      << trace;
  for (const auto& run : run_glyphs(trace)) {
    double width = 0;
    for (const std::string& glyph : run) width += std::stod(glyph.substr(glyph.find('/') + 1));
    EXPECT_LE(width, 108) << "wrapped to the box's width:\n" << trace;
  }
}

// Black pixels inside a rectangle given in inches.
int black_pixels(const ImageCanvas& canvas, double x, double y, double width, double height) {
  int found = 0;
  for (int py = static_cast<int>(y * 72); py < static_cast<int>((y + height) * 72); ++py) {
    for (int px = static_cast<int>(x * 72); px < static_cast<int>((x + width) * 72); ++px) {
      found += near(canvas.pixel(0, px, py), 0, 0, 0, 80) ? 1 : 0;
    }
  }
  return found;
}

// Publisher wraps a box's text around what lies in front of the box: a picture (as a frame
// of its own or as a shape filled with it) or another text box, such as a caption.
TEST(PainterText, TextWrapsAroundWhatLiesInFrontOfItsBox) {
  const std::vector<unsigned char> blue = png(0, 0, 1);
  struct Case {
    const char* name;
    std::function<void(HandDrivenAdapter&)> draw_in_front;  // covers x 2-3.5, y 1.5-2.5 inches
  };
  const Case cases[] = {
      {"picture frame",
       [&](HandDrivenAdapter& painter) {
         librevenge::RVNGPropertyList object = box(2, 1.5, 1.5, 1);
         object.insert("librevenge:mime-type", "image/png");
         object.insert("office:binary-data", librevenge::RVNGBinaryData(blue.data(), blue.size()));
         painter.drawGraphicObject(object);
       }},
      {"shape filled with a picture",
       [&](HandDrivenAdapter& painter) {
         painter.setStyle(picture_fill(blue, "image/png"));
         painter.drawPolygon(polygon(2, 1.5, 1.5, 1));
       }},
      {"caption", [&](HandDrivenAdapter& painter) { text_box(painter, box(2, 1.5, 1.5, 1), {"Caption"}, span("#0000ff", 12.0 / 72)); }},
  };
  const std::vector<std::string> story(6, "Many words that go on and on and need several lines in this box.");
  auto text_bottom = [](const ImageCanvas& canvas) {
    for (double y = 5; y > 0; y -= 1.0 / 72) {
      if (black_pixels(canvas, 0, y - 1.0 / 72, 4, 1.0 / 72) > 0) return y;
    }
    return 0.0;
  };
  ImageCanvas alone;
  {
    HandDrivenAdapter painter(alone);
    one_page(painter, 4, 5, [&] { text_box(painter, box(0.5, 0.5, 3, 4), story, span("#000000", 12.0 / 72)); });
  }
  for (const Case& c : cases) {
    ImageCanvas canvas;
    HandDrivenAdapter painter(canvas);
    one_page(painter, 4, 5, [&] {
      text_box(painter, box(0.5, 0.5, 3, 4), story, span("#000000", 12.0 / 72));
      c.draw_in_front(painter);
    });
    EXPECT_EQ(black_pixels(canvas, 2, 1.5, 1.5, 1), 0) << c.name << ": no text under the frame in front";
    EXPECT_GT(black_pixels(canvas, 0.5, 1.5, 1.4, 1), 200) << c.name << ": text beside it";
    EXPECT_GT(black_pixels(canvas, 0.5, 2.6, 3, 0.3), 200) << c.name << ": text below it";
    EXPECT_GT(text_bottom(canvas), text_bottom(alone) + 0.3) << c.name << ": the shorter lines beside it push the rest down";
  }
}

TEST(PainterText, TextIsNotWrappedAroundWhatLiesBehindOrCoversItsWholeBox) {
  const std::vector<unsigned char> blue = png(0, 0, 1);
  const std::vector<std::string> story(8, "Many words that go on and on and need several lines in this box.");
  auto picture = [&](HandDrivenAdapter& painter, double x, double y, double width, double height) {
    painter.setStyle(picture_fill(blue, "image/png"));
    painter.drawPolygon(polygon(x, y, width, height));
  };
  ImageCanvas behind;
  {
    HandDrivenAdapter painter(behind);
    one_page(painter, 4, 5, [&] {
      picture(painter, 2, 1.5, 1.5, 1);
      text_box(painter, box(0.5, 0.5, 3, 4), story, span("#000000", 12.0 / 72));
    });
  }
  EXPECT_GT(black_pixels(behind, 2, 1.5, 1.5, 1), 200) << "text over a picture behind it";
  ImageCanvas covered;
  {
    HandDrivenAdapter painter(covered);
    one_page(painter, 4, 5, [&] {
      text_box(painter, box(0.5, 0.5, 3, 4), story, span("#000000", 12.0 / 72));
      picture(painter, 0, 0, 4, 5);
    });
  }
  EXPECT_TRUE(is_colour(covered.pixel(0, 144, 144), 0, 0, 255)) << "a picture over the whole box still covers it";
}

// The word is broken over several lines, each of its letters alone: no hyphen glyph added
// at a break (Pango adds one without it being in the text).
TEST(PainterText, AWordTooLongForItsLineBreaksWithoutAnAddedHyphen) {
  std::string trace;
  HandDrivenAdapter painter(trace);
  one_page(painter, 2, 3, [&] { text_box(painter, box(0.25, 0.25, 1, 2.5), {std::string(60, 'l')}, span("#000000", 20.0 / 72)); });
  const auto runs = run_glyphs(trace);
  ASSERT_GT(runs.size(), 2u) << "the word takes several lines:\n" << trace;
  std::size_t letters = 0;
  for (const auto& run : runs) {
    for (const std::string& glyph : run) EXPECT_EQ(glyph, runs[0][0]) << trace;
    letters += run.size();
  }
  EXPECT_EQ(letters, 60u) << trace;
}

TEST(PainterText, HangingIndentsStartTheFirstLineAtTheMarginMinusTheIndent) {
  librevenge::RVNGPropertyList hanging;
  hanging.insert("fo:margin-left", 0.5);
  hanging.insert("fo:text-indent", -0.5);
  std::string trace;
  HandDrivenAdapter painter(trace);
  one_page(painter, 3, 3, [&] {
    painter.startTextObject(box(0, 0, 3, 3));
    painter.openParagraph(hanging);
    painter.openSpan(span("#000000", 12.0 / 72));
    painter.insertText("1. Many words that go on and on and need several lines in this box.");
    painter.closeSpan();
    painter.closeParagraph();
    painter.endTextObject();
  });
  // The first line at the box's edge, the next hanging at the margin.
  const std::vector<std::string> lines = lines_starting(trace, "text-line");
  ASSERT_GE(lines.size(), 2u) << trace;
  EXPECT_EQ(lines[0], "text-line from 0.00 10.54");
  EXPECT_EQ(lines[1], "text-line from 36.00 23.60");
}

// Draws one paragraph in a box at the page's top left, with the paragraph's and the span's
// own properties.
void paragraph_box(ImageCanvas& canvas, double width_inches, const librevenge::RVNGPropertyList& paragraph,
                   const librevenge::RVNGPropertyList& style, const char* text) {
  HandDrivenAdapter painter(canvas);
  one_page(painter, 4, 3, [&] {
    painter.startTextObject(box(0, 0, width_inches, 3));
    painter.openParagraph(paragraph);
    painter.openSpan(style);
    painter.insertText(text);
    painter.closeSpan();
    painter.closeParagraph();
    painter.endTextObject();
  });
}

// The rightmost dark pixel in rows [top, bottom).
int rightmost_ink(const ImageCanvas& canvas, int top, int bottom) {
  int right = -1;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < 288; ++x) {
      if (near(canvas.pixel(0, x, y), 0, 0, 0, 100)) right = std::max(right, x);
    }
  }
  return right;
}

TEST(PainterText, JustifiedLinesSpreadTheirSpacesButNeverTheLettersOfALoneWord) {
  librevenge::RVNGPropertyList justified;
  justified.insert("fo:text-align", "justify");
  struct Case {
    const char* name;
    const char* text;
    bool reaches_right_edge;
  };
  // 1.5 inches at 12 points: the long word fits its line alone, the next word does not (and,
  // in capitals, is not hyphenated).
  const Case cases[] = {
      {"a line of one long word", "Extraordinarily WONDERFUL things happen", false},
      {"a line of several words", "aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp", true},
  };
  for (const Case& c : cases) {
    ImageCanvas as_justified;
    ImageCanvas as_left;
    paragraph_box(as_justified, 1.5, justified, span("#000000", 12.0 / 72), c.text);
    paragraph_box(as_left, 1.5, {}, span("#000000", 12.0 / 72), c.text);
    const int right = rightmost_ink(as_justified, 0, 12);
    ASSERT_GT(right, 0) << c.name;
    if (c.reaches_right_edge) {
      EXPECT_GT(right, 108 - 3) << c.name;
    } else {
      EXPECT_NEAR(right, rightmost_ink(as_left, 0, 12), 1) << c.name << ": letters spread";
    }
  }
}

// Red text with an effect, and counts of what came out.
struct EffectInk {
  int red = 0;   // pixels of the text's own colour
  int grey = 0;  // neutral grey pixels: red text alone makes none
  double red_x = 0;   // mean x of each
  double grey_x = 0;
  int underline_pieces = 0;  // separate red stretches along the underline
};

EffectInk draw_effect(const char* name, const char* value) {
  librevenge::RVNGPropertyList style = span("#ff0000", 40.0 / 72);
  style.insert("fo:font-weight", "bold");
  style.insert("style:text-underline-type", "single");
  style.insert("style:text-underline-style", "solid");
  if (name) style.insert(name, value);
  ImageCanvas canvas;
  paragraph_box(canvas, 4, {}, style, "mmmm");
  EffectInk ink;
  const ImageCanvas::Ink box = canvas.ink(0);
  for (int y = 0; y < 216; ++y) {
    for (int x = 0; x < 288; ++x) {
      const Rgba p = canvas.pixel(0, x, y);
      if (near(p, 255, 0, 0, 60)) {
        ++ink.red;
        ink.red_x += x;
      } else if (p.red < 200 && std::abs(p.red - p.green) < 12 && std::abs(p.green - p.blue) < 12) {
        ++ink.grey;
        ink.grey_x += x;
      }
    }
  }
  if (ink.red) ink.red_x /= ink.red;
  if (ink.grey) ink.grey_x /= ink.grey;
  // The underline is the lowest band of the text's colour.
  int lowest = -1;
  for (int y = box.bottom - 1; y >= 0 && lowest < 0; --y) {
    for (int x = 0; x < 288; ++x) {
      if (near(canvas.pixel(0, x, y), 255, 0, 0, 100)) lowest = y;
    }
  }
  for (int y = lowest - 1, x = 0, inside = 0; y >= 0 && x < 288; ++x) {
    const bool red = near(canvas.pixel(0, x, y), 255, 0, 0, 100);
    if (red && !inside) ++ink.underline_pieces;
    inside = red;
  }
  return ink;
}

TEST(PainterText, OutlinedShadowedEmbossedAndEngravedTextAndBrokenUnderlinesAreDrawn) {
  const EffectInk plain = draw_effect(nullptr, nullptr);
  ASSERT_GT(plain.red, 500);
  EXPECT_LT(plain.grey, 10) << "red text alone";
  EXPECT_EQ(plain.underline_pieces, 1) << "a solid underline";

  const EffectInk outline = draw_effect("style:text-outline", "true");
  EXPECT_LT(outline.red, plain.red * 7 / 10) << "outlined letters are hollow";
  EXPECT_GT(outline.red, plain.red / 10) << "but their outline is drawn";

  const EffectInk shadow = draw_effect("fo:text-shadow", "1pt 1pt");
  EXPECT_GT(shadow.grey, 50) << "a grey shadow";
  EXPECT_GT(shadow.grey_x, shadow.red_x) << "cast to the right";

  const EffectInk embossed = draw_effect("style:font-relief", "embossed");
  const EffectInk engraved = draw_effect("style:font-relief", "engraved");
  EXPECT_GT(embossed.grey, 50);
  EXPECT_GT(engraved.grey, 50);
  EXPECT_GT(embossed.grey_x, embossed.red_x) << "a raised letter's edge lies below right";
  EXPECT_LT(engraved.grey_x, engraved.red_x) << "a sunken letter's edge lies above left";

  for (const char* broken : {"dotted", "dash", "long-dash", "dot-dash"}) {
    EXPECT_GT(draw_effect("style:text-underline-style", broken).underline_pieces, 6) << broken;
  }
}

TEST(PainterText, TextBoxesTakeTheColumnsLibmspubHandsOver) {
  // libmspub hands the count over as a whole number and the gap in inches.
  struct Case {
    const char* name;
    int count;  // 0: none handed over
    double gap_inches;
    const char* dumped;  // how the dump's line of the box ends: its columns; "" for nothing
  };
  const Case cases[] = {
      {"two columns", 2, 0.25, " columns 2 gap 18.00"},
      {"one column", 1, 0.25, ""},
      {"no count", 0, 0, ""},
      {"a damaged count", 100000, 0.1, " columns 63 gap 7.20"},
      {"a negative count", -3, 0.1, ""},
  };
  for (const Case& c : cases) {
    librevenge::RVNGPropertyList frame = box(0, 0, 3, 3);
    if (c.count != 0) frame.insert("fo:column-count", c.count);
    if (c.gap_inches > 0) frame.insert("fo:column-gap", c.gap_inches);
    ImageCanvas canvas;
    HandDrivenAdapter painter(canvas);
    painter.keep_what_items_draw();
    one_page(painter, 3, 3, [&] { text_box(painter, frame, {"Columns"}, span("#000000", 12.0 / 72)); });
    const std::string text = dump(painter.document());
    const std::size_t line = text.find("    text box ");
    ASSERT_NE(line, std::string::npos) << c.name;
    const std::string box_line = text.substr(line, text.find('\n', line) - line);
    const std::string end = std::string(" top") + c.dumped;
    EXPECT_EQ(box_line.substr(box_line.size() - std::min(box_line.size(), end.size())), end) << c.name;
  }
}

TEST(PainterText, BottomAlignedTextSitsAtTheBottom) {
  librevenge::RVNGPropertyList frame = box(0, 0, 3, 3);
  frame.insert("draw:textarea-vertical-align", "bottom");
  std::string trace;
  HandDrivenAdapter painter(trace);
  one_page(painter, 3, 3, [&] { text_box(painter, frame, {"Bottom"}, span("#000000", 12.0 / 72)); });
  // Its baseline the font's descent above the box's bottom, 216.
  EXPECT_EQ(lines_starting(trace, "text-line"), std::vector<std::string>{"text-line from 0.00 213.47"}) << trace;
}

TEST(PainterText, TurnedTextBoxStandsUpright) {
  librevenge::RVNGPropertyList frame = box(0, 1.5, 4, 1);
  frame.insert("librevenge:rotate", 90.0);
  std::string trace;
  HandDrivenAdapter painter(trace);
  one_page(painter, 4, 4, [&] { text_box(painter, frame, {"MMMMMMMMMM"}, span("#000000", 20.0 / 72)); });
  // Clockwise, as libmspub turns the box's outline: the box's own space turned a quarter about
  // the page's centre, so the line reads from the top down, starting at the turned box's top.
  EXPECT_EQ(lines_starting(trace, "text-line"),
            std::vector<std::string>{"text-line from 0.00 125.56 matrix 0.00 1.00 -1.00 0.00 288.00 0.00"})
      << trace;
}

TEST(PainterTables, CellsFillTheirGridAndRowsGrowToTheirText) {
  librevenge::RVNGPropertyList table = box(0.5, 0.5, 2, 0.4);
  librevenge::RVNGPropertyListVector columns;
  for (int i = 0; i < 2; ++i) {
    librevenge::RVNGPropertyList column;
    column.insert("style:column-width", 1.0);
    columns.append(column);
  }
  table.insert("librevenge:table-columns", columns);
  librevenge::RVNGPropertyList row;
  row.insert("librevenge:row-height", 0.2);
  auto cell = [](int column, int row_index, const char* background) {
    librevenge::RVNGPropertyList list;
    list.insert("librevenge:column", column);
    list.insert("librevenge:row", row_index);
    list.insert("fo:background-color", background);
    return list;
  };
  ImageCanvas canvas;
  HandDrivenAdapter painter(canvas);
  one_page(painter, 3, 4, [&] {
    painter.startTableObject(table);
    painter.openTableRow(row);
    painter.openTableCell(cell(0, 0, "#ff0000"));
    painter.openParagraph({});
    painter.openSpan(span("#000000", 12.0 / 72));
    painter.insertText("a long text that needs four or five lines in a cell of one inch");
    painter.closeSpan();
    painter.closeParagraph();
    painter.closeTableCell();
    painter.openTableCell(cell(1, 0, "#00ff00"));
    painter.closeTableCell();
    painter.closeTableRow();
    painter.openTableRow(row);
    painter.openTableCell(cell(1, 1, "#0000ff"));
    painter.closeTableCell();
    painter.closeTableRow();
    painter.endTableObject();
  });
  // Down the second column: green (row 0) until the grown row ends, then blue (row 1).
  int row_end = 40;
  while (row_end < 288 && near(canvas.pixel(0, 144, row_end), 0, 255, 0)) ++row_end;
  EXPECT_GT(row_end, 36 + 14.4 + 40) << "the first row grew from 0.2 inch to hold its text";
  EXPECT_TRUE(is_colour(canvas.pixel(0, 144, row_end + 3), 0, 0, 255)) << "the second row follows the grown first one";
  EXPECT_TRUE(is_colour(canvas.pixel(0, 60, row_end + 3), 255, 255, 255)) << "no cell at column 0 of row 1";
  EXPECT_TRUE(is_colour(canvas.pixel(0, 40, 40), 255, 0, 0)) << "first cell";
}

// The shapes read from the document, in the file's order, as the adapter names libmspub's
// objects by them.
ShapesByPage in_file_order(const std::vector<ShapeFillOnPage>& shapes) {
  std::vector<TopLevelShape> order;
  for (const ShapeFillOnPage& shape : shapes) order.push_back({.shape = shape.chunk, .frame = shape.frame});
  return {{only_page, order}};
}

// Fills read from the document itself (read/chunks_2k/shape_fills.h) replace the fill of the shape libmspub
// draws, named by its chunk, and fill a shape it does not draw at all.
TEST(PainterShapes, FillsReadFromTheDocumentReplaceLibmspubsOwn) {
  ShapeFillOnPage red{.chunk = 1, .frame = {-72, -72, 72, 72}, .fill = Rgb{1, 0, 0}, .outline = std::nullopt};
  ShapeFillOnPage none{.chunk = 2, .frame = {0, -72, 72, 72}, .fill = std::nullopt, .outline = std::nullopt};
  ShapeFillOnPage blue{.chunk = 3, .frame = {-72, 0, 72, 72}, .fill = Rgb{0, 0, 1}, .outline = std::nullopt};
  std::string trace;
  HandDrivenAdapter painter(trace);
  painter.name_pages({only_page});
  painter.add_shape_fills_read_from_document({red, none, blue});
  painter.name_shapes_in_order(in_file_order({red, none, blue}), Identity::Kind::chunk);
  one_page(painter, 4, 4, [&] {
    painter.setStyle(solid_fill("#000000"));
    painter.drawPolygon(polygon(1, 1, 1, 1));  // red's frame, the page's top left quarter of its middle
    painter.drawPolygon(polygon(2, 1, 1, 1));  // none's
    painter.drawPolygon(polygon(2, 2, 1, 1));  // read nowhere: stays as libmspub gives it
  });
  // Red replaces libmspub's black, no fill leaves the shape unfilled, a shape read nowhere
  // stays black, and one libmspub did not draw is filled in its frame.
  EXPECT_EQ(drawing_of(trace), R"(page 1 288.00 x 288.00
fill #ff0000 M 72.00 72.00 L 144.00 72.00 L 144.00 144.00 L 72.00 144.00 Z M 72.00 72.00
fill #000000 M 144.00 144.00 L 216.00 144.00 L 216.00 216.00 L 144.00 216.00 Z M 144.00 144.00
fill #0000ff M 72.00 144.00 L 144.00 144.00 L 144.00 216.00 L 72.00 216.00 Z M 72.00 144.00
)");
}

// Outlines read from the document itself (read/chunks_2k/shape_fills.h) replace libmspub's strokes of the
// shape, named by its chunk, whether it strokes the whole outline or one line a side, and are
// drawn inside the frame, side by side in their own colours; a shape libmspub does not
// stroke at all gets its outline too. Lines of other frames stay as libmspub gives them.
TEST(PainterShapes, OutlinesReadFromTheDocumentReplaceLibmspubsStrokes) {
  const Rgb red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1};
  auto sides = [](std::vector<ShapeLine98> lines) { return std::optional<std::vector<ShapeLine98>>(std::move(lines)); };
  // The page's middle two inches, in four squares of an inch.
  ShapeFillOnPage by_side{.chunk = 1, .frame = {-72, -72, 72, 72}, .fill = std::nullopt,
                          .outline = sides({{4, red}, {4, green}, {4, blue}, {0, red}})};
  ShapeFillOnPage oval{.chunk = 2, .oval = true, .frame = {0, -72, 72, 72}, .fill = blue, .outline = sides({{6, red}})};
  ShapeFillOnPage whole{.chunk = 3, .frame = {-72, 0, 72, 72}, .fill = std::nullopt,
                        .outline = sides({{8, green}, {8, green}, {8, green}, {8, green}})};
  ShapeFillOnPage undrawn{.chunk = 4, .frame = {0, 0, 72, 72}, .fill = std::nullopt,
                          .outline = sides({{4, red}, {4, red}, {4, red}, {4, red}})};
  auto stroke = [](double width_points) {
    librevenge::RVNGPropertyList list;
    list.insert("draw:fill", "none");
    list.insert("draw:stroke", width_points > 0 ? "solid" : "none");
    list.insert("svg:stroke-color", "#000000");
    list.insert("svg:stroke-width", width_points / 72);
    return list;
  };
  auto line = [](double x0, double y0, double x1, double y1) {
    librevenge::RVNGPropertyList list;
    list.insert("svg:points", points({{x0, y0}, {x1, y1}}));
    return list;
  };
  std::string trace;
  HandDrivenAdapter painter(trace);
  painter.name_pages({only_page});
  painter.add_shape_fills_read_from_document({by_side, oval, whole, undrawn});
  painter.name_shapes_in_order(in_file_order({by_side, oval, whole, undrawn}), Identity::Kind::chunk);
  const double inset = 1.0 / 72;  // half of libmspub's 2-point width
  one_page(painter, 4, 4, [&] {
    // by_side: libmspub's left side has no line, its others are black; then a line of its own.
    painter.setStyle(stroke(0));
    painter.drawPolyline(line(1 + inset, 2, 1 + inset, 1));
    painter.setStyle(stroke(2));
    painter.drawPolyline(line(2 - inset, 1, 2 - inset, 2));
    painter.drawPolyline(line(1, 1 + inset, 2, 1 + inset));
    painter.drawPolyline(line(2, 2 - inset, 1, 2 - inset));
    painter.drawPolyline(line(1.25, 1.5, 1.75, 1.5));
    // oval: filled black, not stroked.
    librevenge::RVNGPropertyList ellipse;
    ellipse.insert("svg:cx", 2.5);
    ellipse.insert("svg:cy", 1.5);
    ellipse.insert("svg:rx", 0.5);
    ellipse.insert("svg:ry", 0.5);
    painter.setStyle(solid_fill("#000000"));
    painter.drawEllipse(ellipse);
    // whole: one black outline on its frame.
    painter.setStyle(stroke(2));
    painter.drawPolygon(polygon(1, 2, 1, 1));
  });
  // by_side: the left side libmspub drops is drawn, each side in its own colour, inside the
  // frame; no bottom side where libmspub draws one; its line of its own stays. The oval's
  // outline lies inside its frame; the whole outline 8 points wide inside its frame, none of
  // libmspub's stroke left on the frame; the shape libmspub does not stroke gets its outline.
  EXPECT_EQ(drawing_of(trace), R"(page 1 288.00 x 288.00
stroke #ff0000 width 4.00 M 74.00 144.00 L 74.00 72.00
stroke #0000ff width 4.00 M 142.00 72.00 L 142.00 144.00
stroke #00ff00 width 4.00 M 72.00 74.00 L 144.00 74.00
stroke #000000 width 2.00 M 90.00 108.00 L 126.00 108.00
fill #0000ff M 216.00 108.00 C 216.00 127.88 199.88 144.00 180.00 144.00 C 160.12 144.00 144.00 127.88 144.00 108.00 C 144.00 88.12 160.12 72.00 180.00 72.00 C 199.88 72.00 216.00 88.12 216.00 108.00 Z M 216.00 108.00
stroke #ff0000 width 6.00 M 213.00 108.00 C 213.00 126.23 198.23 141.00 180.00 141.00 C 161.77 141.00 147.00 126.23 147.00 108.00 C 147.00 89.77 161.77 75.00 180.00 75.00 C 198.23 75.00 213.00 89.77 213.00 108.00
stroke #00ff00 width 8.00 M 76.00 216.00 L 76.00 144.00
stroke #00ff00 width 8.00 M 140.00 144.00 L 140.00 216.00
stroke #00ff00 width 8.00 M 72.00 148.00 L 144.00 148.00
stroke #00ff00 width 8.00 M 144.00 212.00 L 72.00 212.00
stroke #ff0000 width 4.00 M 146.00 216.00 L 146.00 144.00
stroke #ff0000 width 4.00 M 214.00 144.00 L 214.00 216.00
stroke #ff0000 width 4.00 M 144.00 146.00 L 216.00 146.00
stroke #ff0000 width 4.00 M 216.00 214.00 L 144.00 214.00
)");
}

// Several objects read from the document behind libmspub's keep their own order: the later
// in the file lies in front of the earlier, and both behind what libmspub draws.
TEST(PainterTables, ObjectsReadBehindLibmspubsKeepTheirOrder) {
  auto table = [](std::size_t order, Rgb colour, double x) {
    TableOnPage read;
    read.behind = true;
    read.order = order;
    read.table.box = {x, -36, 72, 72};
    read.table.column_widths = {72};
    read.table.row_heights = {72};
    TableCell cell;
    cell.background = colour;
    read.table.cells.push_back(cell);
    return read;
  };
  std::string trace;
  HandDrivenAdapter painter(trace);
  // The later (red) overlaps the earlier (blue) by half an inch.
  painter.name_pages({only_page});
  painter.add_tables_read_from_document({table(7, Rgb{1, 0, 0}, -36), table(3, Rgb{0, 0, 1}, -72)});
  one_page(painter, 4, 4, [&] {
    painter.setStyle(solid_fill("#00ff00"));
    painter.drawPolygon(polygon(2.25, 1.75, 0.5, 0.5));
  });
  // The earlier (blue), then the later over it (red), then libmspub's over both.
  EXPECT_EQ(drawing_of(trace), R"(page 1 288.00 x 288.00
fill #0000ff M 72.00 108.00 L 144.00 108.00 L 144.00 180.00 L 72.00 180.00 Z M 72.00 108.00
fill #ff0000 M 108.00 108.00 L 180.00 108.00 L 180.00 180.00 L 108.00 180.00 Z M 108.00 108.00
fill #00ff00 M 162.00 126.00 L 198.00 126.00 L 198.00 162.00 L 162.00 162.00 Z M 162.00 126.00
)");
}

// Tables read from the document itself (read/chunks_2k/tables.h) are measured from the page's centre and
// land on their page, named as libmspub hands it over: behind libmspub's objects when they
// come first on the page, in front otherwise. A page handed over beyond those named is given
// nothing, not even what was read for a page of our own, which is then not written.
TEST(PainterTables, TablesReadFromTheDocumentLandOnTheirPageBehindOrInFront) {
  for (const bool behind : {true, false}) {
    TableOnPage read;
    read.page = 11;
    read.behind = behind;
    read.table.box = {-36, -36, 72, 72};  // the middle inch of the page
    read.table.column_widths = {72};
    read.table.row_heights = {72};
    TableCell cell;
    cell.background = Rgb{0, 0, 1};
    read.table.cells.push_back(cell);
    std::string trace;
    HandDrivenAdapter painter(trace);
    // A page of the document that libmspub would pass by holds a table too; libmspub hands
    // over a third page instead, which is not that page.
    TableOnPage of_our_own = read;
    of_our_own.page = 12;
    painter.name_pages({10, 11});
    painter.add_pages_of_our_own({12});
    painter.add_tables_read_from_document({read, of_our_own});
    painter.startDocument({});
    for (int i = 0; i < 3; ++i) {
      painter.startPage(page(4, 4));
      painter.setStyle(solid_fill("#ff0000"));
      painter.drawPolygon(polygon(1.75, 1.75, 0.5, 0.5));  // over the table's middle
      painter.endPage();
    }
    painter.endDocument();
    // The cell fills the page's middle inch of the second page only, behind libmspub's red
    // square or over it.
    const std::string table = R"(fill #0000ff M 108.00 108.00 L 180.00 108.00 L 180.00 180.00 L 108.00 180.00 Z M 108.00 108.00
)";
    const std::string red = R"(fill #ff0000 M 126.00 126.00 L 162.00 126.00 L 162.00 162.00 L 126.00 162.00 Z M 126.00 126.00
)";
    EXPECT_EQ(drawing_of(trace), "page 1 288.00 x 288.00\n" + red + "page 2 288.00 x 288.00\n" + (behind ? table + red : red + table) +
                         "page 3 288.00 x 288.00\n" + red)
        << (behind ? "behind" : "in front");
  }
}
// WordArt the painter is given for a page is drawn on that page only, its letters stretched
// to fill their frame (which WordArt measures from the page's centre), in front of what
// libmspub drew there, turned with its shape, and outlined when it has a line.
TEST(PainterWordArt, FillsItsFrameOnItsOwnPageInFrontOfTheShapes) {
  struct Case {
    const char* name;
    double rotation;
    int left, top, right, bottom;  // of the letters' blue, in points
  };
  const Case cases[] = {
      {"upright", 0, 72, 108, 216, 180},
      {"turned a quarter", 90, 108, 72, 180, 216},
  };
  for (const Case& c : cases) {
    WordArt art;
    art.text = "HI";
    art.font = "Arial Black";
    art.frame = Box{-72, -36, 144, 72};  // on a page 4 inches square: 1 to 3 inches across, 1.5 to 2.5 down
    art.rotation_degrees = c.rotation;
    art.fill = Rgb{0, 0, 1};
    art.line = Rgb{0, 0, 0};
    art.line_width = 2;
    std::string trace;
    HandDrivenAdapter painter(trace);
    painter.name_pages({10, 11});
    painter.add_wordart({{11, {art}}});
    painter.startDocument({});
    for (int i = 0; i < 2; ++i) {
      painter.startPage(page(4, 4));
      painter.setStyle(solid_fill("#ff0000"));
      painter.drawPolygon(polygon(0.5, 0.5, 3, 3));
      painter.endPage();
    }
    painter.endDocument();
    // The letters are the last two calls of the second page: filled blue, then outlined.
    const std::vector<std::string> lines = trace_lines(drawing_of(trace));
    ASSERT_EQ(lines.size(), 6u) << c.name << ": drawn on a page not its own, or not at all:\n" << trace;
    EXPECT_EQ(lines[2], "page 2 288.00 x 288.00") << c.name;
    EXPECT_EQ(lines[3].substr(0, 16), "fill #ff0000 M 3") << c.name << ": behind the letters";
    const std::string fill = "fill #0000ff ", outline = "stroke #000000 width 2.00 round ";
    ASSERT_EQ(lines[4].substr(0, fill.size()), fill) << c.name;
    ASSERT_EQ(lines[5].substr(0, outline.size()), outline) << c.name;
    EXPECT_EQ(lines[5].substr(outline.size()), lines[4].substr(fill.size())) << c.name << ": outlined where filled";
    const Box letters = path_bounds(lines[4]);
    EXPECT_NEAR(letters.x, c.left, 0.01) << c.name;
    EXPECT_NEAR(letters.y, c.top, 0.01) << c.name;
    EXPECT_NEAR(letters.right(), c.right, 0.01) << c.name;
    EXPECT_NEAR(letters.bottom(), c.bottom, 0.01) << c.name;
  }
}

// A glow: a halo of its colour around the letters at its opacity, whole beside them, thinning
// out to nothing past its radius; none where the WordArt has no glow.
TEST(PainterWordArt, AGlowHaloesTheLettersOutToItsRadius) {
  for (const bool glows : {true, false}) {
    WordArt art;
    art.text = "I";
    art.font = "Arial Black";
    art.frame = Box{-18, -72, 36, 144};  // on a page 4 inches square: 126 to 162 across, 72 to 216 down
    art.fill = Rgb{0, 0, 1};
    if (glows) art.glow = WordArt::Glow{Rgb{1, 0, 0}, 0.5, 18};
    ImageCanvas canvas;
    HandDrivenAdapter painter(canvas);
    painter.name_pages({only_page});
    painter.add_wordart({{only_page, {art}}});
    one_page(painter, 4, 4, [&] {});
    const Rgba letter = canvas.pixel(0, 144, 144);
    const Rgba beside = canvas.pixel(0, 165, 144);  // 3 points out of the letter's side
    const Rgba edge = canvas.pixel(0, 178, 144);    // 16 points out
    const Rgba past = canvas.pixel(0, 190, 144);    // beyond the radius
    EXPECT_TRUE(near(letter, 0, 0, 255, 10)) << glows;
    EXPECT_TRUE(is_colour(past, 255, 255, 255)) << glows;
    if (glows) {
      // Red at nearly half over white, then fading.
      EXPECT_TRUE(near(beside, 255, 130, 130, 15)) << beside.green;
      EXPECT_GT(edge.green, beside.green + 40) << "thinner towards its edge";
      EXPECT_LT(edge.green, 250) << "still there";
    } else {
      EXPECT_TRUE(is_colour(beside, 255, 255, 255));
    }
  }
}

// The WordArt goes behind the shapes that come after it in the file's order: before the first
// of libmspub's objects named by one of them, else in front of everything.
TEST(PainterWordArt, GoesBehindTheShapesAfterItInTheFilesOrder) {
  WordArt art;
  art.shape = 20;
  art.frame = Box{-72, -36, 144, 72};  // on the page: 72 to 216 across, 108 to 180 down
  const TopLevelShape under{10, Box{-144, -144, 288, 288}};
  const TopLevelShape over{30, Box{0, -36, 72, 72}};  // 144 to 216 across, 108 to 180 down
  const TopLevelShape wordart{20, art.frame};
  struct Case {
    const char* name;
    std::vector<TopLevelShape> order;
    std::vector<std::string> kinds;  // the page's items, in drawing order
  };
  const Case cases[] = {
      {"between the shapes", {under, wordart, over}, {"path shape:10", "wordart shape:20", "path shape:30"}},
      {"after both", {under, over, wordart}, {"path shape:10", "path shape:30", "wordart shape:20"}},
      {"before both", {wordart, under, over}, {"wordart shape:20", "path shape:10", "path shape:30"}},
      {"not in the order", {under, over}, {"path shape:10", "path shape:30", "wordart shape:20"}},
  };
  for (const Case& c : cases) {
    ImageCanvas canvas;
    HandDrivenAdapter painter(canvas);
    painter.keep_what_items_draw();
    painter.name_pages({only_page});
    painter.add_wordart({{only_page, {art}}});
    painter.name_shapes_in_order({{only_page, c.order}});
    one_page(painter, 4, 4, [&] {
      painter.setStyle(solid_fill("#ff0000"));
      painter.drawPolygon(polygon(0, 0, 4, 4));
      painter.drawPolygon(polygon(2, 1.5, 1, 1));
    });
    // What each item line of the dump says it is, between its number and its reader.
    std::vector<std::string> kinds;
    std::istringstream lines(dump(painter.document()));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  item ", 0) != 0) continue;
      const std::size_t kind = line.find(' ', 7) + 1;
      kinds.push_back(line.substr(kind, line.find(" by ") - kind));
    }
    EXPECT_EQ(kinds, c.kinds) << c.name;
  }

  // Drawn: red behind the letters, blue in front of their right half.
  art.text = "HI";
  art.fill = Rgb{0, 1, 0};
  art.line.reset();
  std::string trace;
  HandDrivenAdapter painter(trace);
  painter.name_pages({only_page});
  painter.add_wordart({{only_page, {art}}});
  painter.name_shapes_in_order({{only_page, {{10, Box{-108, -108, 216, 216}}, wordart, over}}});
  painter.startDocument({});
  painter.startPage(page(4, 4));
  painter.setStyle(solid_fill("#ff0000"));
  painter.drawPolygon(polygon(0.5, 0.5, 3, 3));
  painter.setStyle(solid_fill("#0000ff"));
  painter.drawPolygon(polygon(2, 1.5, 1, 1));
  painter.endPage();
  painter.endDocument();
  EXPECT_EQ(drawing_of(trace), R"(page 1 288.00 x 288.00
fill #ff0000 M 36.00 36.00 L 252.00 36.00 L 252.00 252.00 L 36.00 252.00 Z M 36.00 36.00
fill #00ff00 M 153.16 180.00 L 153.16 146.62 L 88.27 146.62 L 88.27 180.00 L 72.01 180.00 L 72.01 108.00 L 88.27 108.00 L 88.27 138.45 L 153.16 138.45 L 153.16 108.00 L 169.43 108.00 L 169.43 180.00 Z M 199.73 180.00 L 199.73 108.00 L 216.00 108.00 L 216.00 180.00 Z
fill #0000ff M 144.00 108.00 L 216.00 108.00 L 216.00 180.00 L 144.00 180.00 Z M 144.00 108.00
)");
}

// What a page draws is all in its model: painted again from the document's items alone, on
// a page of their own, every kind of item makes the very same calls as the painter made.
TEST(PainterModel, APagePaintedAgainFromItsItemsAloneIsTheSame) {
  ShapeFillOnPage read_oval{.oval = true, .frame = {36, 36, 72, 36}, .fill = Rgb{0, 1, 0},
                            .outline = std::vector<ShapeLine98>{{3, Rgb{1, 0, 1}}}};
  TableOnPage read_table;
  read_table.table.box = {-144, 72, 144, 36};
  read_table.table.column_widths = {72, 72};
  read_table.table.row_heights = {36};
  for (int column = 0; column < 2; ++column) {
    TableCell cell;
    cell.column = column;
    cell.background = Rgb{0.5, 0.5, column * 1.0};
    cell.borders[0] = {2, Rgb{0, 0, 0}};
    read_table.table.cells.push_back(cell);
  }
  librevenge::RVNGPropertyListVector arcs;
  for (const auto& [kind, x] : {std::pair{"M", 0.25}, {"A", 1.25}, {"A", 0.25}, {"Z", 0.0}}) {
    librevenge::RVNGPropertyList entry;
    entry.insert("librevenge:path-action", kind);
    entry.insert("svg:x", x);
    entry.insert("svg:y", 3.5);
    entry.insert("svg:rx", 0.5);
    entry.insert("svg:ry", 0.5);
    entry.insert("librevenge:large-arc", 0);
    entry.insert("librevenge:sweep", 1);
    arcs.append(entry);
  }
  librevenge::RVNGPropertyList circle;
  circle.insert("svg:d", arcs);
  librevenge::RVNGPropertyList ellipse;
  ellipse.insert("svg:cx", 3.0);
  ellipse.insert("svg:cy", 3.0);
  ellipse.insert("svg:rx", 0.75);
  ellipse.insert("svg:ry", 0.25);
  ellipse.insert("librevenge:rotate", 30.0);
  librevenge::RVNGPropertyList line;
  line.insert("svg:points", points({{0.1, 0.1}, {3.9, 2.0}, {0.5, 3.9}}));
  librevenge::RVNGPropertyList stroke;
  stroke.insert("draw:stroke", "solid");
  stroke.insert("svg:stroke-color", "#804000");
  stroke.insert("svg:stroke-width", 0.05);
  stroke.insert("draw:fill", "none");

  std::string trace;
  HandDrivenAdapter painter(trace);
  painter.keep_what_items_draw();
  painter.name_pages({only_page});
  painter.add_shape_fills_read_from_document({read_oval});
  painter.add_tables_read_from_document({read_table});
  one_page(painter, 4, 4, [&] {
    text_box(painter, box(0.25, 0.25, 3.5, 3.5),
             {"Words enough to wrap around the picture in front of them, line after line after line of them."},
             span("#000080", 14.0 / 72));
    painter.setStyle(solid_fill("#ff0000"));
    painter.drawPath(circle);
    painter.drawEllipse(ellipse);
    painter.setStyle(picture_fill(png(0, 0.5, 1, 8), "image/png"));
    painter.drawPolygon(polygon(1.5, 0.75, 1, 1));
    painter.setStyle(stroke);
    painter.drawPolyline(line);
  });
  ASSERT_EQ(painter.document().pages.size(), 1u);

  std::string again = "page 1 288.00 x 288.00\n";
  LinkedStories stories;
  {
    TraceDevice device(again);
    paint_page_items(device, make_text_context().get(), painter.document().pages[0].items, Box{0, 0, 288, 288}, stories);
  }
  EXPECT_EQ(again, trace);
  // And something was drawn: text, the shapes, the picture, the table and the oval read here.
  std::set<std::string> kinds;
  for (const std::string& inked : inked_lines(trace)) kinds.insert(inked.substr(0, inked.find(' ')));
  EXPECT_EQ(kinds, (std::set<std::string>{"fill", "image", "stroke", "text-line"})) << trace;
  EXPECT_EQ(painter.document().pages[0].items.size(), 7u);
}

// libmspub's objects are named as they come by the file's own order of the page's shapes:
// each by the next shape whose frame it fills, a shape of several parts (inside a layer) as
// one object; a shape that draws nothing is passed by, and an object that fits no shape
// still to come stays unnamed.
TEST(PainterNaming, ObjectsAreNamedInTheFilesOrderByTheFrameTheyFill) {
  // Frames from the page's centre, as the file gives them, on a page of 4 inches a side.
  auto from_centre = [](double x, double y, double width, double height) { return Box{x - 144, y - 144, width, height}; };
  const std::vector<TopLevelShape> order = {
      {10, from_centre(36, 36, 72, 72)},
      {11, from_centre(144, 36, 72, 72)},
      {12, from_centre(36, 144, 72, 72)},  // draws nothing, as WordArt
      {13, from_centre(36, 36, 72, 72)},   // on the first one's frame
      {14, from_centre(144, 144, 72, 36)},
  };
  const std::vector<unsigned char> red = png(1, 0, 0);
  librevenge::RVNGPropertyList picture = box(2, 2, 1, 0.5);
  picture.insert("librevenge:mime-type", "image/png");
  picture.insert("office:binary-data", librevenge::RVNGBinaryData(red.data(), red.size()));
  ImageCanvas canvas;
  HandDrivenAdapter painter(canvas);
  painter.keep_what_items_draw();
  painter.name_pages({only_page});
  painter.name_shapes_in_order({{only_page, order}});
  one_page(painter, 4, 4, [&] {
    painter.startLayer({});
    painter.setStyle(solid_fill("#ff0000"));
    painter.drawPolygon(polygon(0.5, 0.5, 1, 1));
    text_box(painter, box(0.5, 0.5, 1, 1), {"A"}, span("#000000"));
    painter.endLayer();
    painter.setStyle(solid_fill("#ff0000"));
    painter.drawPolygon(polygon(2, 0.5, 1, 1));
    painter.drawPolygon(polygon(3, 3, 0.25, 0.25));  // fits no shape
    painter.drawPolygon(polygon(0.5, 0.5, 1, 1));    // the second shape on that frame
    painter.drawPolygon(polygon(2, 0.5, 1, 1));      // its shape was named already
    painter.drawGraphicObject(picture);
  });
  pubserver::testing::expect_as_file(dump(painter.document()), "objects_named_in_order.dump");
}

// A turned shape is named by the box around its turned frame, and a shape by its frame though
// its wide line has libmspub's outline reach past it; a picture's crop read from the file
// reaches the picture, whose part inside the crop is stretched over its frame.
TEST(PainterNaming, TurnedShapesWideLinesAndCroppedPictures) {
  auto from_centre = [](double x, double y, double width, double height) { return Box{x - 144, y - 144, width, height}; };
  TopLevelShape turned{10, from_centre(108, 36, 72, 36)};  // about (144, 54)
  turned.rotation_degrees = 30;
  const double turned_width = 72 * std::cos(std::numbers::pi / 6) + 36 * std::sin(std::numbers::pi / 6);
  const double turned_height = 72 * std::sin(std::numbers::pi / 6) + 36 * std::cos(std::numbers::pi / 6);
  const TopLevelShape outlined{11, from_centre(36, 144, 72, 72)};
  TopLevelShape cropped{12, from_centre(144, 144, 72, 72)};
  cropped.crop = PictureCrop{0, 0.5, 0, 0};

  const std::vector<unsigned char> halves = red_over_blue_png();
  librevenge::RVNGPropertyList wide_line;
  wide_line.insert("draw:fill", "none");
  wide_line.insert("draw:stroke", "solid");
  wide_line.insert("svg:stroke-color", "#000000");
  wide_line.insert("svg:stroke-width", 6.0 / 72);

  ImageCanvas canvas;
  HandDrivenAdapter painter(canvas);
  painter.keep_what_items_draw();
  painter.name_pages({only_page});
  painter.name_shapes_in_order({{only_page, {turned, outlined, cropped}}});
  one_page(painter, 4, 4, [&] {
    painter.setStyle(solid_fill("#00ff00"));
    painter.drawPolygon(polygon((144 - turned_width / 2) / 72, (54 - turned_height / 2) / 72, turned_width / 72,
                                turned_height / 72));
    painter.setStyle(wide_line);
    painter.drawPolygon(polygon(36.0 / 72, 141.5 / 72, 1, 74.5 / 72));  // 2.5 points above the frame
    painter.setStyle(picture_fill(halves, "image/png"));
    painter.drawPolygon(polygon(2, 2, 1, 1));
  });
  pubserver::testing::expect_as_file(dump(painter.document()), "turned_wide_cropped.dump");
  // The picture's bottom half, blue, fills the frame.
  for (const int y : {170, 210}) {
    const Rgba drawn = canvas.pixel(0, 180, y);
    EXPECT_LT(drawn.red, 30) << y;
    EXPECT_GT(drawn.blue, 220) << y;
  }
}

}  // namespace
}  // namespace pubserver
