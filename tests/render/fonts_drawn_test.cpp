// Documents that name Roboto, Chinese faces, FontAwesome and the symbol fonts draw real glyphs
// of installed faces, the PDF's text layer holds the characters, and a character no font has
// is counted and left out rather than drawn as a box of hex digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_tools.h"
#include "property_lists.h"
#include "render/layout/text_layout.h"
#include "hand_driven_adapter.h"
#include "render/pdf/pdf_file.h"
#include "scratch_folder.h"

namespace pubserver {
namespace {

using testing::box;
using testing::page;
using testing::quoted;
using testing::run_tool;
using testing::ScratchFolder;

struct Run {
  const char* font;
  std::string text;
};

// One page with a text box per run, written to `target`; the painter's account of its fonts.
FontUse draw_runs(const std::string& target, const std::vector<Run>& runs) {
  auto pdf = PdfFile::create(target, true);
  EXPECT_TRUE(pdf);
  if (!pdf) return {};
  HandDrivenAdapter painter(**pdf);
  painter.startDocument({});
  painter.startPage(page(6, 1.0 + static_cast<double>(runs.size())));
  double y = 0.5;
  for (const Run& run : runs) {
    painter.setStyle({});
    painter.startTextObject(box(0.5, y, 5, 0.8));
    painter.openParagraph({});
    librevenge::RVNGPropertyList span;
    span.insert("style:font-name", run.font);
    span.insert("fo:font-size", 18.0 / 72);
    painter.openSpan(span);
    painter.insertText(run.text.c_str());
    painter.closeSpan();
    painter.closeParagraph();
    painter.endTextObject();
    y += 1;
  }
  painter.endPage();
  painter.endDocument();
  const FontUse use = painter.font_use();
  EXPECT_TRUE((*pdf)->commit());
  return use;
}

TEST(FontsDrawn, EachScriptIsDrawnWithAFaceThatHasItAndKeepsItsText) {
  ScratchFolder folder;
  const std::string target = folder.file("out.pdf");
  const FontUse use = draw_runs(target, {
                                            {"Roboto", "Poster in Roboto"},
                                            {"Microsoft JhengHei", "\u4e2d\u6587\u6a19\u7c64"},
                                            {"PMingLiU", "\u81fa\u7063"},
                                            {"FontAwesome", "\uf015\uf0e0"},
                                            {"Wingdings", "J\uf0fc"},
                                            {"Symbol", "\uf0b7 a\uf062"},
                                        });
  EXPECT_EQ(use.characters_left_out, 0u);
  const std::string fonts = run_tool("pdffonts " + quoted(target)).output;
  for (const char* face : {"Roboto", "NotoSansCJK", "NotoSerifCJK", "FontAwesome", "DejaVuSans", "LiberationSerif"}) {
    EXPECT_NE(fonts.find(face), std::string::npos) << face << " is not in\n" << fonts;
  }
  const std::string text = run_tool("pdftotext -enc UTF-8 " + quoted(target) + " -").output;
  for (const char* words : {"Poster in Roboto", "\u4e2d\u6587\u6a19\u7c64", "\u81fa\u7063", "\u263a\u2713",
                            "\u2022 \u03b1\u03b2"}) {
    EXPECT_NE(text.find(words), std::string::npos) << words << " is not in\n" << text;
  }
}

TEST(FontsDrawn, ACharacterNoFontHasIsCountedAndNotDrawn) {
  ScratchFolder folder;
  const std::string target = folder.file("out.pdf");
  const FontUse use = draw_runs(target, {{"Calibri", "before\U0010FFFD\U0010FFFCafter"}, {"Calibri", "\uf0b7"}});
  EXPECT_EQ(use.characters_left_out, 3u);
  const std::string text = run_tool("pdftotext -enc UTF-8 " + quoted(target) + " -").output;
  EXPECT_NE(text.find("beforeafter"), std::string::npos) << text;
  // Pango's box of a missing glyph shows its code in hex digits.
  EXPECT_EQ(text.find("10FFFD"), std::string::npos) << text;
  EXPECT_EQ(text.find("F0B7"), std::string::npos) << text;
  ASSERT_EQ(use.families.size(), 1u);
  EXPECT_EQ(use.families.begin()->first, "Calibri");
}

// Lines are as far apart as Publisher sets them: by the typographic ascender, descender and
// line gap of the font the document names, where the face drawn has that font's metrics (the
// font itself or its metric twin: Carlito keeps a line gap Pango leaves out), or as read from
// the font Publisher embedded in its own PDF where no face installed has its metrics; else as
// the face drawn sets them, since its metrics say nothing of the named font's.
TEST(FontsDrawn, LinesAreAsFarApartAsPublisherSetsThem) {
  struct Case {
    const char* font;
    double factor;
    double pitch;  // in font sizes
  };
  const Case cases[] = {
      {"Calibri", 1.0, 1.221},
      {"Calibri", 1.5, 1.832},
      {"Arial", 1.0, 1.088},
      {"Times New Roman", 1.0, 1.059},
      {"Gill Sans MT", 1.0, 1.0},  // drawn with Carlito, whose metrics are not Gill Sans's
      {"Verdana", 1.0, 1.070},     // drawn with DejaVu Sans, whose own lines are 1.16 apart
      {"Corbel", 1.0, 1.208},      // drawn with Carlito
  };
  const ContextPtr context = make_text_context();
  for (const Case& c : cases) {
    // Two paragraphs, an empty one (its end a line break, as libmspub hands it over) and one more.
    TextFlow flow;
    for (const char* text : {"Aa", "Aa", "\u2028", "Aa"}) {
      Paragraph paragraph;
      paragraph.style.line_height_factor = c.factor;
      SpanStyle style;
      style.font_name = c.font;
      style.size_points = 20;
      paragraph.first_span = style;
      paragraph.runs.push_back({style, text});
      flow.paragraphs.push_back(paragraph);
    }
    const LaidOutText laid = lay_out_text(context.get(), flow, 500);
    ASSERT_EQ(laid.paragraphs.size(), 4u) << c.font;
    EXPECT_NEAR((laid.paragraphs[1].y - laid.paragraphs[0].y) / 20, c.pitch, 0.01) << c.font << " " << c.factor;
    EXPECT_NEAR((laid.paragraphs[3].y - laid.paragraphs[2].y) / 20, c.pitch, 0.01)
        << c.font << " " << c.factor << ": an empty paragraph is as tall as a line of its style";
  }
}

// A line's letters stand where Publisher sets them: under the named font's line gap, its
// typographic ascender below the line's top, whatever the line spacing (what a wider spacing
// adds goes below the letters). Publisher's own PDFs: a 100-point Calibri title 97 points
// below its box's inner top at single spacing, 28-point Times New Roman at 1.19 lines 23.6.
// A face without the named font's metrics keeps its own ascender at single spacing.
TEST(FontsDrawn, ALinesLettersStandUnderTheFontsLineGap) {
  struct Case {
    const char* font;
    double factor;
    double baseline;  // below the line's top, in font sizes
  };
  const Case cases[] = {
      {"Calibri", 1.0, 0.971},
      {"Calibri", 1.19, 0.971},
      {"Calibri", 1.5, 0.971},
      {"Times New Roman", 1.0, 0.843},
      {"Times New Roman", 1.19, 0.843},
      {"Gill Sans MT", 1.0, 0.750},  // drawn with Carlito: Pango's place
  };
  const ContextPtr context = make_text_context();
  for (const Case& c : cases) {
    TextFlow flow;
    for (const char* text : {"Aa", "Aa"}) {
      Paragraph paragraph;
      paragraph.style.line_height_factor = c.factor;
      SpanStyle style;
      style.font_name = c.font;
      style.size_points = 100;
      paragraph.first_span = style;
      paragraph.runs.push_back({style, text});
      flow.paragraphs.push_back(paragraph);
    }
    const PositionedText placed = position_text(lay_out_text(context.get(), flow, 500), 0, 10);
    ASSERT_EQ(placed.lines.size(), 2u) << c.font;
    EXPECT_NEAR((placed.lines[0].baseline - 10) / 100, c.baseline, 0.002) << c.font << " " << c.factor;
    // The next paragraph's line stands as far below its own top.
    EXPECT_NEAR(placed.lines[1].baseline - placed.lines[0].baseline,
                placed.text.paragraphs[1].y - placed.text.paragraphs[0].y, 0.01)
        << c.font << " " << c.factor;
  }
}

}  // namespace
}  // namespace pubserver
