// Painting through the drawing device: what a page's items ask of it, read as a trace and
// compared whole with the expected files, and what the cairo device does with the calls; the
// stages a document read whole goes through, its layout recorded and its pages painted.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "expected_file.h"
#include "pdf_tools.h"
#include "render/document/dump.h"
#include "render/layout/document_layout.h"
#include "render/layout/linked_stories.h"
#include "render/layout/text_layout.h"
#include "render/libmspub/objects_read_from_document.h"
#include "render/paint/cairo_device.h"
#include "render/paint/cairo_geometry.h"
#include "render/paint/document_painting.h"
#include "render/paint/page_items.h"
#include "render/paint/trace_device.h"
#include "render/pdf/pdf_file.h"
#include "scratch_folder.h"

namespace pubserver {
namespace {

Path rectangle(double x, double y, double width, double height) { return rectangle_path({x, y, width, height}); }

// A PNG of `width` x `height` pixels in one colour, made here.
librevenge::RVNGBinaryData png(int width, int height, double red, double green, double blue) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, red, green, blue);
  cairo_paint(cr);
  cairo_destroy(cr);
  librevenge::RVNGBinaryData bytes;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<librevenge::RVNGBinaryData*>(closure)->append(data, length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(surface);
  return bytes;
}

Item shape(Path path, GraphicStyle style, bool closed = true) {
  Item item;
  item.drawing = StyledPath{std::move(path), closed, std::move(style)};
  return item;
}

// The items the adapter places for shapes our readers read of a page 200 points square, by
// their frames from its top left corner.
std::vector<Item> read_shapes(std::vector<ShapeFillOnPage> shapes) {
  for (ShapeFillOnPage& read : shapes) {
    read.frame.x -= 100;
    read.frame.y -= 100;
  }
  ObjectsReadFromDocument objects;
  objects.set_fills(std::move(shapes));
  std::vector<Item> items;
  for (auto& placed : objects.items_for_page(0, {0, 0, 200, 200}, {})) items.push_back(std::move(placed.item));
  return items;
}

std::string trace_of(const std::vector<Item>& items, const Box& page = {0, 0, 200, 200}) {
  std::string trace;
  TraceDevice device(trace);
  LinkedStories stories;
  paint_page_items(device, make_text_context().get(), items, page, stories);
  return trace;
}

// Each kind of shape a page holds, in the calls it makes: fills and strokes with their
// styles, an oval's arcs and a rectangle's sides as our readers read them, a picture in its
// turned and cropped frame, a picture fill clipped to its shape.
TEST(PaintTrace, ShapesAreDrawnCallByCall) {
  std::vector<Item> items;

  GraphicStyle dashed;
  dashed.fill = GraphicStyle::Fill::solid;
  dashed.fill_colour = {1, 0, 0};
  dashed.fill_opacity = 0.5;
  dashed.stroke = true;
  dashed.stroke_colour = {0, 0, 1};
  dashed.stroke_width = 2;
  dashed.dashes = {3, 1};
  items.push_back(shape(rectangle(10, 10, 40, 20), dashed));

  // An open line is only stroked, however it says it is filled; a hairline is drawn half a
  // point wide.
  GraphicStyle hairline = dashed;
  hairline.stroke_width = 0;
  hairline.dashes.clear();
  items.push_back(shape(line_path(10, 40, 50, 40), hairline, false));

  GraphicStyle shaded;
  shaded.fill = GraphicStyle::Fill::gradient;
  shaded.gradient.kind = Gradient::Kind::axial;
  shaded.gradient.angle_degrees = 90;
  shaded.gradient.stops = {{0, {1, 1, 0}, 1}, {1, {0, 0.5, 0}, 0.25}};
  items.push_back(shape(oval_path({60, 10, 40, 20}), shaded));

  const ShapeFillOnPage oval{.chunk = 1,
                             .order = 1,
                             .oval = true,
                             .frame = {110, 10, 30, 30},
                             .fill = Rgb{0, 1, 0},
                             .outline = std::vector<ShapeLine98>{{4, {0, 0, 0}}}};
  const ShapeFillOnPage box{
      .chunk = 2,
      .order = 2,
      .frame = {150, 10, 40, 30},
      .fill = std::nullopt,
      .outline = std::vector<ShapeLine98>{{1, {1, 0, 0}}, {0, {}}, {2, {0, 1, 0}}, {3, {0, 0, 1}}}};
  for (Item& read : read_shapes({oval, box})) items.push_back(std::move(read));

  FramedImage picture;
  picture.picture.data = png(4, 2, 0, 0, 1);
  picture.picture.rotation_degrees = 90;
  picture.picture.crop = {0.25, 0, 0, 0.5};
  picture.frame = {10, 60, 60, 30};
  Item framed;
  framed.drawing = picture;
  items.push_back(framed);

  GraphicStyle tiles;
  tiles.fill = GraphicStyle::Fill::bitmap;
  tiles.picture.data = png(2, 2, 1, 0, 1);
  tiles.picture.tiled = true;
  tiles.stroke = true;
  tiles.stroke_colour = {0.5, 0.5, 0.5};
  tiles.stroke_width = 1;
  items.push_back(shape(rectangle(100, 60, 50, 50), tiles));

  pubserver::testing::expect_as_file(trace_of(items), "shapes.trace");
}

// A shape filled with a picture keeps its outline: the clip the picture is drawn in ends
// before the outline is stroked, over the whole shape.
TEST(PaintTrace, APictureFilledShapeIsStrokedAfterItsPicture) {
  GraphicStyle style;
  style.fill = GraphicStyle::Fill::bitmap;
  style.picture.data = png(2, 2, 1, 0, 0);
  style.stroke = true;
  style.stroke_colour = {0, 0, 1};
  style.stroke_width = 3;
  const std::string trace = trace_of({shape(rectangle(20, 20, 100, 50), style)});
  const std::size_t clip = trace.find("clip ");
  const std::size_t image = trace.find("image ");
  const std::size_t end = trace.find("end clip");
  const std::size_t stroke = trace.find("stroke #0000ff width 3.00 M 20.00 20.00");
  ASSERT_NE(stroke, std::string::npos) << trace;
  EXPECT_LT(clip, image);
  EXPECT_LT(image, end);
  EXPECT_LT(end, stroke);
}

// A text box's lines, turned with the box, and the effects drawn under and over them.
TEST(PaintTrace, TextIsDrawnAsLinesWithItsEffectsAsGlyphOutlines) {
  TextBox box;
  box.box = {20, 20, 160, 60};
  box.rotation_degrees = 90;
  SpanStyle plain;
  plain.font_name = "Arial";
  plain.size_points = 12;
  SpanStyle shadowed = plain;
  shadowed.shadow = true;
  shadowed.underline = SpanStyle::Underline::dotted;
  shadowed.colour = {0.8, 0, 0};
  box.flow.paragraphs.emplace_back();
  box.flow.append(plain, "Plain ");
  box.flow.append(shadowed, "shadowed");
  Item item;
  item.frame = box.box;
  item.drawing = box;
  pubserver::testing::expect_as_file(trace_of({item}), "text_box.trace");
}

// The structure alone of a trace: every call that is not an element's, a link or an
// artifact's left out.
std::string structure_of(const std::string& trace) {
  std::string structure;
  std::size_t start = 0;
  while (start < trace.size()) {
    const std::size_t end = trace.find('\n', start);
    const std::string line = trace.substr(start, end - start);
    const std::string call = line.substr(line.find_first_not_of(' '));
    if (call.rfind("structure", 0) == 0 || call.rfind("end structure", 0) == 0 || call.rfind("link", 0) == 0 ||
        call.rfind("artifact", 0) == 0 || call.rfind("end artifact", 0) == 0) {
      structure += line + '\n';
    }
    start = end == std::string::npos ? trace.size() : end + 1;
  }
  return structure;
}

// Each item is the element Publisher makes of it: a text box an article of one section, its
// paragraphs and lines inside; a shape that says what it shows or leads somewhere a figure,
// its links inside it; other shapes decoration. A link whose object drew nothing on the page
// is kept, in an element of its own.
TEST(PaintTrace, ItemsAreTaggedAsPublisherTagsThem) {
  GraphicStyle red;
  red.fill = GraphicStyle::Fill::solid;
  red.fill_colour = {1, 0, 0};
  Item described = shape(rectangle(0, 0, 10, 10), red);
  described.identity = Identity::shape(5);
  described.alternative_text = "A red 'square'";
  Item linked = shape(rectangle(20, 0, 10, 10), red);
  linked.identity = Identity::shape(6);
  Item decoration = shape(rectangle(40, 0, 10, 10), red);
  TextBox box;
  box.box = {0, 20, 200, 60};
  SpanStyle plain;
  plain.font_name = "Arial";
  plain.size_points = 12;
  box.flow.paragraphs.emplace_back();
  box.flow.append(plain, "One");
  box.flow.paragraphs.emplace_back();
  box.flow.append(plain, "Two");
  Item text;
  text.frame = box.box;
  text.drawing = box;
  const std::vector<Link> links = {{Identity::shape(6), {20, 0, 10, 10}, "mailto:a@example.org"},
                                   {Identity::shape(9), {0, 90, 5, 5}, "https://example.org/"}};
  std::string trace;
  TraceDevice device(trace);
  LinkedStories stories;
  paint_page_items(device, make_text_context().get(), {described, linked, decoration, text}, {0, 0, 200, 100}, stories,
                   links);
  const std::string structure = structure_of(trace);
  EXPECT_EQ(structure,
            "structure Figure \"alt='A red \\\\'square\\\\''\"\n"
            "end structure\n"
            "structure Figure\n"
            "  link 20.00 0.00 10.00 10.00 to \"mailto:a@example.org\"\n"
            "end structure\n"
            "artifact\n"
            "end artifact\n"
            "structure Art\n"
            "  structure Sect\n"
            "    structure P\n"
            "      structure Span\n"
            "      end structure\n"
            "    end structure\n"
            "    structure P\n"
            "      structure Span\n"
            "      end structure\n"
            "    end structure\n"
            "  end structure\n"
            "end structure\n"
            "structure Figure\n"
            "  link 0.00 90.00 5.00 5.00 to \"https://example.org/\"\n"
            "end structure\n")
      << trace;
}

// The paragraphs of a list one after the other are one list, each an item whose body holds
// its lines; the paragraph after the list ends it.
TEST(PaintTrace, ListParagraphsAreTaggedAsTheItemsOfOneList) {
  TextBox box;
  box.box = {0, 0, 200, 100};
  SpanStyle plain;
  plain.font_name = "Arial";
  plain.size_points = 12;
  for (const char* text : {"First", "Second", "After"}) {
    box.flow.paragraphs.emplace_back();
    box.flow.append(plain, text);
  }
  box.flow.paragraphs[0].list = ListItem{};
  box.flow.paragraphs[1].list = ListItem{};
  Item item;
  item.drawing = box;
  EXPECT_EQ(structure_of(trace_of({item})),
            "structure Art\n"
            "  structure Sect\n"
            "    structure L\n"
            "      structure LI\n"
            "        structure LBody\n"
            "          structure Span\n"
            "          end structure\n"
            "        end structure\n"
            "      end structure\n"
            "      structure LI\n"
            "        structure LBody\n"
            "          structure Span\n"
            "          end structure\n"
            "        end structure\n"
            "      end structure\n"
            "    end structure\n"
            "    structure P\n"
            "      structure Span\n"
            "      end structure\n"
            "    end structure\n"
            "  end structure\n"
            "end structure\n");
}

// cairo's tag attributes are a string of its own syntax: an address from a document cannot
// close its quotes and add attributes; a value read back is the text that was quoted.
TEST(CairoDevice, TagAttributeStringsKeepTheirTextInside) {
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"https://example.com/", "'https://example.com/'"}, {"it's", "'it\\'s'"}, {"a\\b", "'a\\\\b'"},
      {"x' page=2 pos=[0 0", "'x\\' page=2 pos=[0 0'"},   {"", "''"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tag_attribute_string(c.text), c.quoted) << c.text;
    EXPECT_EQ(tag_attribute_value("alt=" + tag_attribute_string(c.text), "alt"), c.text) << c.text;
    EXPECT_EQ(tag_attribute_value("salt='no' alt=" + tag_attribute_string(c.text), "alt"), c.text) << c.text;
  }
  EXPECT_EQ(tag_attribute_value("salt='no'", "alt"), "");
  EXPECT_EQ(tag_attribute_value("", "alt"), "");
}

TEST(CairoDevice, AddressesAreWrittenSoThatThePdfStringHoldsThem) {
  const struct {
    const char* uri;
    const char* written;
  } cases[] = {
      {"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
      {"https://example.com/(x", "https://example.com/%28x"},
      {"https://example.com/x)) /S /Launch", "https://example.com/x%29%29%20/S%20/Launch"},
      {"a\\b\n", "a%5Cb%0A"},
      {"https://example.com/caf\xc3\xa9", "https://example.com/caf%C3%A9"},
      {"https://example.com/100%25", "https://example.com/100%25"},
  };
  for (const auto& c : cases) EXPECT_EQ(uri_for_pdf(c.uri), c.written) << c.uri;
}

// A link needs content inside its tag for cairo 1.16 to write it: the device's link, which has
// none, is written all the same, over its area, and its address cannot end its string.
TEST(CairoDevice, LinksAndStructureReachThePdf) {
  pubserver::testing::ScratchFolder folder;
  const std::string target = folder.file("tagged.pdf");
  auto pdf = PdfFile::create(target, true);
  ASSERT_TRUE(pdf);
  {
    CairoDevice device((*pdf)->begin_page(200, 200));
    device.begin_structure("Document", "");
    device.begin_structure("P", "");
    device.fill_path(rectangle(10, 10, 50, 50), {}, {SolidPaint{{0, 0, 1}}});
    device.end_structure();
    device.end_structure();
    device.link({10, 10, 50, 50}, UriTarget{"https://example.com/a'b) page=2"});
  }
  (*pdf)->end_page();
  ASSERT_TRUE((*pdf)->commit());
  // The objects as qpdf writes them out of their object streams.
  const std::string bytes =
      pubserver::testing::run_tool("qpdf --qdf --object-streams=disable " + pubserver::testing::quoted(target) + " -")
          .output;
  EXPECT_NE(bytes.find("/URI (https://example.com/a'b%29%20page=2)"), std::string::npos);
  EXPECT_NE(bytes.find("/StructTreeRoot"), std::string::npos);
  EXPECT_EQ(bytes.find("/Dest"), std::string::npos);
}

// A call cairo refuses (a matrix that cannot be inverted) spoils only itself.
TEST(CairoDevice, ACairoErrorSpoilsOnlyTheCallThatMadeIt) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 20);
  {
    CairoDevice device(surface);
    device.push_clip(rectangle(0, 0, 10, 20), {}, false);
    device.fill_path(rectangle(0, 0, 20, 20), Matrix{0, 0, 0, 0, 0, 0}, {SolidPaint{{1, 0, 0}}});
    device.pop_clip();
    device.fill_path(rectangle(0, 0, 20, 20), {}, {SolidPaint{{1, 1, 1}}});
  }
  cairo_surface_flush(surface);
  const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
  const int stride = cairo_image_surface_get_stride(surface) / 4;
  // The fill after the error covers the whole image: the clip went with the spoilt context.
  EXPECT_EQ(pixels[5 * stride + 2] & 0xffffff, 0xffffffu);
  EXPECT_EQ(pixels[5 * stride + 15] & 0xffffff, 0xffffffu);
  cairo_surface_destroy(surface);
}

// A gradient whose angle is taken in its box as a square, as dbo1001's header band of 2384 by
// 615 points shades at -45 degrees: its bands run from corner to corner of the wide box, not
// at 45 degrees across it. Between its stops it shades as Publisher does, slowly away from
// each stop and in linear light: a quarter of the way from black to white is still dark.
TEST(CairoDevice, AGradientTakenInItsBoxAsASquareRunsFromCornerToCorner) {
  constexpr int width = 200;
  constexpr int height = 50;
  const auto red_at = [](cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return static_cast<int>((reinterpret_cast<const uint32_t*>(row)[x] >> 16) & 0xff);
  };
  for (const bool in_square : {true, false}) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    Gradient gradient;
    gradient.angle_degrees = 135;
    gradient.angle_in_square = in_square;
    gradient.stops = {{0, {0, 0, 0}, 1}, {1, {1, 1, 1}, 1}};
    {
      CairoDevice device(surface);
      device.fill_path(rectangle(0, 0, width, height), {}, {GradientPaint{gradient, {0, 0, width, height}}});
    }
    // Half way from black to white is 186 in linear light. Taken in the square, the band
    // through the centre runs from the top left corner to the bottom right one; turned on the
    // page, it meets the top edge 75 points from its left end.
    if (in_square) {
      EXPECT_LT(red_at(surface, 1, height - 2), 20) << "the start colour at the bottom left corner";
      EXPECT_GT(red_at(surface, width - 2, 1), 235) << "the end colour at the top right corner";
      EXPECT_NEAR(red_at(surface, 1, 1), 186, 12) << "top left";
      EXPECT_NEAR(red_at(surface, width - 2, height - 2), 186, 12) << "bottom right";
      // A quarter of the way from the start's corner: eased to 0.16 of the way in linear
      // light, where cairo's straight blend gives 64.
      EXPECT_NEAR(red_at(surface, width / 4, height * 3 / 4), 110, 12);
    } else {
      EXPECT_NEAR(red_at(surface, 1, 1), 91, 12) << "top left";
      EXPECT_NEAR(red_at(surface, width / 2 - height / 2, 0), 186, 12) << "where the middle band meets the top edge";
    }
    cairo_surface_destroy(surface);
  }
}

// The device's matrices are cairo's own to the last bit, so that a page drawn through it is
// the page cairo's translate, rotate and scale drew.
TEST(CairoDevice, MatricesComposeAsCairoComposesThem) {
  const Matrix ours = Matrix{}.translated(12.3, 45.6).rotated(0.7).translated(-3.3, 1e-3).scaled(0.3, 7);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, 12.3, 45.6);
  cairo_rotate(cr, 0.7);
  cairo_translate(cr, -3.3, 1e-3);
  cairo_scale(cr, 0.3, 7);
  cairo_matrix_t theirs;
  cairo_get_matrix(cr, &theirs);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  EXPECT_EQ(ours.xx, theirs.xx);
  EXPECT_EQ(ours.yx, theirs.yx);
  EXPECT_EQ(ours.xy, theirs.xy);
  EXPECT_EQ(ours.yy, theirs.yy);
  EXPECT_EQ(ours.x0, theirs.x0);
  EXPECT_EQ(ours.y0, theirs.y0);
}

}  // namespace
}  // namespace pubserver

namespace pubserver {
namespace {

Page page_of(double width, Page::Role role, bool written, bool items_drawn, std::vector<Item> items) {
  Page page;
  page.role = role;
  page.width = width;
  page.height = 100;
  page.written = written;
  page.items_drawn = items_drawn;
  page.items = std::move(items);
  return page;
}

// A document read whole is painted page by page in its order: a page left out is not written,
// a master's page is written blank, and a publication without a page written is one blank
// page; what the items draw is let go as each page is written.
TEST(DocumentPainting, PagesAreWrittenAsTheModelSays) {
  GraphicStyle red;
  red.fill = GraphicStyle::Fill::solid;
  red.fill_colour = {1, 0, 0};
  Document document;
  document.pages.push_back(page_of(100, Page::Role::background, false, true, {}));
  document.pages.push_back(page_of(200, Page::Role::page, true, true, {shape(rectangle(0, 0, 10, 10), red)}));
  document.pages.push_back(page_of(300, Page::Role::page, true, false, {shape(rectangle(0, 0, 10, 10), red)}));
  std::string trace;
  TraceDevices devices(trace);
  paint_document(document, devices, make_text_context().get());
  EXPECT_EQ(trace,
            "page 1 200.00 x 100.00\n"
            "artifact\n"
            "  fill #ff0000 M 0.00 0.00 L 10.00 0.00 L 10.00 10.00 L 0.00 10.00 Z M 0.00 0.00\n"
            "end artifact\n"
            "page 2 300.00 x 100.00\n");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(document.pages[1].items[0].drawing));

  Document empty;
  empty.page_when_empty = {0, 0, 144, 72};
  empty.pages.push_back(page_of(100, Page::Role::background, false, true, {}));
  std::string blank;
  TraceDevices blank_devices(blank);
  paint_document(empty, blank_devices, make_text_context().get());
  EXPECT_EQ(blank, "page 1 144.00 x 72.00\n");
}

// The layout stage records each line a text box shows, the column it stands in and the runs
// it is set in, and where its overflow begins, for the dump: the same lines painting draws.
TEST(DocumentLayout, TheDumpShowsTheLinesOfEachTextAndItsOverflow) {
  TextBox box;
  box.box = {10, 10, 100, 20};
  SpanStyle style;
  style.font_name = "Arial";
  style.size_points = 10;
  box.flow.paragraphs.emplace_back();
  box.flow.append(style, "First line");
  box.flow.paragraphs.emplace_back();
  box.flow.append(style, "Second");
  box.flow.paragraphs.emplace_back();
  box.flow.append(style, "Third, out of sight");
  Item item;
  item.drawing = box;
  // The same story in two columns side by side, under the first box: its second paragraph
  // runs on at the top of the second column, and its third shows there too.
  box.box = {10, 40, 190, 20};
  box.columns = 2;
  box.column_gap = 10;
  box.flow.paragraphs[0].runs.push_back({SpanStyle{}, " in two faces"});
  Item columns;
  columns.drawing = box;
  Document document;
  document.pages.push_back(page_of(200, Page::Role::page, true, true, {item, columns}));
  const ContextPtr text = make_text_context();
  record_document_layout(document, text.get());
  pubserver::testing::expect_as_file(dump(document), "text_box_layout.dump");

  std::string trace;
  TraceDevices devices(trace);
  paint_document(document, devices, text.get());
  EXPECT_NE(trace.find("text-line from 10.00 18.78\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("text-line from 10.00 29.66\n"), std::string::npos) << trace;
  // The third paragraph only in the second column of the box in two.
  const std::string third = "text-line from 110.00 48.78\n";
  const std::size_t third_at = trace.find(third);
  ASSERT_NE(third_at, std::string::npos) << trace;
  const std::size_t run_at = third_at + third.size();
  EXPECT_NE(trace.substr(run_at, trace.find('\n', run_at) - run_at).find("run \"Third"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("Third"), trace.rfind("Third")) << trace;
}

}  // namespace
}  // namespace pubserver
