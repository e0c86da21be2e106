// The tagged PDF as readers of the tags read it (poppler's pdfinfo, qpdf): a document's
// structure, links, language and alternative text, and lines cairo writes in pieces.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "pdf_tools.h"
#include "render/layout/text_layout.h"
#include "render/paint/cairo_geometry.h"
#include "render/paint/document_painting.h"
#include "render/paint/page_devices.h"
#include "render/pdf/pdf_file.h"
#include "render/pdf/tagged_pdf.h"
#include "scratch_folder.h"

namespace pubserver {
namespace {

using pubserver::testing::quoted;
using pubserver::testing::run_tool;

// The lines of `text` that hold none of poppler's warnings.
std::string without_warnings(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find("Warning") == std::string::npos) out += line + '\n';
    start = end + 1;
  }
  return out;
}

TextFlow flow_of(const std::vector<std::string>& paragraphs, const std::string& language) {
  SpanStyle style;
  style.font_name = "Arial";
  style.size_points = 12;
  style.language = language;
  TextFlow flow;
  for (const std::string& text : paragraphs) {
    flow.paragraphs.emplace_back();
    flow.append(style, text);
  }
  return flow;
}

// A page as a 2002+ document reads: a logo that leads to an address and says what it shows,
// a decorative line, a story of two paragraphs in Spanish, a table of one row.
Document fixture_document() {
  Page page;
  page.width = 300;
  page.height = 300;

  GraphicStyle blue;
  blue.fill = GraphicStyle::Fill::solid;
  blue.fill_colour = {0, 0, 1};
  Item logo;
  logo.identity = Identity::shape(0x140);
  logo.frame = Box{10, 10, 40, 40};
  logo.alternative_text = "Logo de la Universidad";
  logo.drawing = StyledPath{rectangle_path({10, 10, 40, 40}), true, blue};
  page.items.push_back(logo);
  page.links.push_back({Identity::shape(0x140), {10, 10, 40, 40}, "mailto:someone@example.org?subject=Hola"});

  Item line;
  line.identity = Identity::shape(0x141);
  line.drawing = StyledPath{rectangle_path({10, 60, 280, 2}), true, blue};
  page.items.push_back(line);

  Item story;
  story.identity = Identity::shape(0x142);
  TextBox box;
  box.box = {10, 70, 280, 80};
  box.flow = flow_of({"Hola mundo", "Segunda parte"}, "es-ES");
  box.flow.links.push_back({{0, 5}, {0, 10}, "https://example.org/mundo"});
  story.frame = box.box;
  story.drawing = box;
  page.items.push_back(story);

  Item grid;
  grid.identity = Identity::shape(0x143);
  Table table;
  table.box = {10, 160, 200, 30};
  table.column_widths = {100, 100};
  table.row_heights = {30};
  for (int column = 0; column < 2; ++column) {
    TableCell cell;
    cell.column = column;
    cell.text = flow_of({column == 0 ? "Celda" : "Otra"}, "es-ES");
    table.cells.push_back(cell);
  }
  grid.frame = table.box;
  grid.drawing = table;
  page.items.push_back(grid);

  Document document;
  document.pages.push_back(page);
  return document;
}

TEST(TaggedPdf, ADocumentsPdfCarriesItsStructureLinksLanguageAndAlternativeText) {
  pubserver::testing::ScratchFolder folder;
  const std::string target = folder.file("tagged.pdf");
  auto pdf = PdfFile::create(target);
  ASSERT_TRUE(pdf);
  {
    Document document = fixture_document();
    EXPECT_EQ(document_language(document), "es-ES");
    CanvasDevices devices(**pdf);
    paint_document(document, devices, make_text_context().get());
  }
  ASSERT_TRUE((*pdf)->commit());

  const auto check = run_tool("qpdf --check " + quoted(target));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  EXPECT_NE(run_tool("pdfinfo " + quoted(target)).output.find("Tagged:          yes"), std::string::npos);

  // The page a Div, as in Publisher's PDFs; in it the logo a figure with its link, the line
  // left out, the story an article of one section and two paragraphs, a line each (the link on
  // the first's text beside its line), and the table's row and cells.
  const std::string tree = without_warnings(run_tool("pdfinfo -struct-text " + quoted(target)).output);
  EXPECT_EQ(tree.rfind("Div\n  Figure\n    Link (inline)\n      Object ", 0), 0u) << tree;
  EXPECT_NE(tree.find("  Art\n"
                      "    Sect\n"
                      "      P (block)\n"
                      "        Span (inline)\n"
                      "          \"Hola mundo\"\n"
                      "        Link (inline)\n"
                      "          Object "),
            std::string::npos)
      << tree;
  EXPECT_NE(tree.find("      P (block)\n"
                      "        Span (inline)\n"
                      "          \"Segunda parte\"\n"
                      "  Table (block)\n"
                      "    TR\n"
                      "      TD\n"
                      "        P (block)\n"
                      "          Span (inline)\n"
                      "            \"Celda\"\n"
                      "      TD\n"
                      "        P (block)\n"
                      "          Span (inline)\n"
                      "            \"Otra\"\n"),
            std::string::npos)
      << tree;

  const std::string links = run_tool("pdfinfo -url " + quoted(target)).output;
  EXPECT_NE(links.find("mailto:someone@example.org?subject=Hola"), std::string::npos) << links;
  EXPECT_NE(links.find("https://example.org/mundo"), std::string::npos) << links;
  const std::string objects = run_tool("qpdf --qdf --object-streams=disable " + quoted(target) + " -").output;
  EXPECT_NE(objects.find("/Lang (es-ES)"), std::string::npos);
  EXPECT_NE(objects.find("/Alt (Logo de la Universidad)"), std::string::npos);
  EXPECT_NE(objects.find("/Marked true"), std::string::npos);
}

// A line whose glyphs cairo cannot map to their text one by one (here a letter drawn as two
// glyphs) holds an inner sequence with that text; the rest of the line, after it, is still
// the paragraph's in the tree, and the page's text is what it was.
TEST(TaggedPdf, TextAfterGlyphsCairoWritesApartStaysInItsElement) {
  pubserver::testing::ScratchFolder folder;
  const std::string target = folder.file("pieces.pdf");
  auto pdf = PdfFile::create(target);
  ASSERT_TRUE(pdf);
  {
    cairo_t* cr = cairo_create((*pdf)->begin_page(300, 100));
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    // Parentheses the PDF's string escapes, and an operator's name inside it.
    const std::string text = "Before x(after) EMC words";
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int cluster_count = 0;
    cairo_text_cluster_flags_t flags{};
    ASSERT_EQ(
        cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 10, 50, text.data(), static_cast<int>(text.size()),
                                         &glyphs, &count, &clusters, &cluster_count, &flags),
        CAIRO_STATUS_SUCCESS);
    // The "x" drawn as two glyphs: its cluster maps one letter to both.
    std::vector<cairo_glyph_t> drawn(glyphs, glyphs + count);
    drawn.insert(drawn.begin() + 8, glyphs[7]);
    std::vector<cairo_text_cluster_t> mapped(clusters, clusters + cluster_count);
    mapped[7].num_glyphs = 2;
    cairo_tag_begin(cr, "P", "");
    cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), drawn.data(), static_cast<int>(drawn.size()),
                           mapped.data(), static_cast<int>(mapped.size()), flags);
    cairo_tag_end(cr, "P");
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
    cairo_destroy(cr);
    (*pdf)->end_page();
  }
  ASSERT_TRUE((*pdf)->commit());
  // poppler reads the glyphs' own letters where cairo wrote the text apart ("xx").
  const std::string tree = without_warnings(run_tool("pdfinfo -struct-text " + quoted(target)).output);
  EXPECT_EQ(tree.rfind("Div\n  P (block)\n    \"Before \"\n    \"xx\"\n    \"(after) EMC words\"\n", 0), 0u) << tree;
  EXPECT_NE(run_tool("pdftotext " + quoted(target) + " -").output.find("Before x(after) EMC words"), std::string::npos);
  EXPECT_EQ(run_tool("qpdf --check " + quoted(target)).status, 0);
}

// A publication with nothing to read on its pages is a tagged PDF all the same, its tree empty.
TEST(TaggedPdf, APdfWithNothingToReadIsTaggedAllTheSame) {
  pubserver::testing::ScratchFolder folder;
  const std::string target = folder.file("blank.pdf");
  auto pdf = PdfFile::create(target);
  ASSERT_TRUE(pdf);
  (*pdf)->begin_page(100, 100);
  (*pdf)->end_page();
  ASSERT_TRUE((*pdf)->commit());
  EXPECT_NE(run_tool("pdfinfo " + quoted(target)).output.find("Tagged:          yes"), std::string::npos);
  const auto check = run_tool("qpdf --check " + quoted(target));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
}

// What is no PDF cannot be finished: the caller keeps what it has.
TEST(TaggedPdf, WhatIsNoPdfIsNotFinished) {
  EXPECT_FALSE(finish_tagged_pdf("", {}));
  EXPECT_FALSE(finish_tagged_pdf("%PDF-1.5\nnot a PDF at all", {}));
}

}  // namespace
}  // namespace pubserver
