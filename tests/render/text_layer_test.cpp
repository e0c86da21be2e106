// What the PDF's text layer holds of a text box: the lines drawn, nothing of the text that
// overflows a box with no box after it, which Publisher hides, and nothing of letters
// Publisher 2010 outlines, which it exports as shapes.
#include <gtest/gtest.h>

#include <string>

#include "image_canvas.h"
#include "pdf_tools.h"
#include "property_lists.h"
#include "hand_driven_adapter.h"
#include "render/pdf/pdf_file.h"
#include "scratch_folder.h"

namespace pubserver {
namespace {

using testing::box;
using testing::ImageCanvas;
using testing::Rgba;
using testing::page;
using testing::quoted;
using testing::run_tool;
using testing::ScratchFolder;

// One page holding a box 3 inches wide and `height` inches high whose paragraphs are `lines`
// words each on a line of its own; the PDF's text.
std::string text_layer_of_box(const ScratchFolder& folder, double height, int lines) {
  const std::string target = folder.file("box.pdf");
  auto pdf = PdfFile::create(target, true);
  EXPECT_TRUE(pdf);
  if (!pdf) return {};
  {
    HandDrivenAdapter painter(**pdf);
    painter.startDocument({});
    painter.startPage(page(4, 6));
    painter.setStyle({});
    painter.startTextObject(box(0.5, 0.5, 3, height));
    for (int line = 1; line <= lines; ++line) {
      painter.openParagraph({});
      librevenge::RVNGPropertyList span;
      span.insert("fo:font-size", 12.0 / 72);
      painter.openSpan(span);
      painter.insertText(("line" + std::to_string(line)).c_str());
      painter.closeSpan();
      painter.closeParagraph();
    }
    painter.endTextObject();
    painter.endPage();
    painter.endDocument();
  }
  EXPECT_TRUE((*pdf)->commit());
  return run_tool("pdftotext " + quoted(target) + " -").output;
}

TEST(TextLayer, TextOverflowingABoxWithNoNextBoxIsNeitherDrawnNorWritten) {
  ScratchFolder folder;
  // Twelve-point lines, about 14 points apart: one inch holds five of them.
  const std::string text = text_layer_of_box(folder, 1, 20);
  EXPECT_NE(text.find("line1\n"), std::string::npos);
  EXPECT_NE(text.find("line4\n"), std::string::npos);
  for (int hidden = 7; hidden <= 20; ++hidden) {
    EXPECT_EQ(text.find("line" + std::to_string(hidden) + "\n"), std::string::npos) << "line " << hidden;
  }
}

// One page with one box, named shape 5, holding "Plain Outlined": "Outlined" outlined in
// orange, 2 points wide, as read for the story the shape shows.
void draw_outlined_box(PageCanvas& canvas) {
  HandDrivenAdapter painter(canvas);
  // The box's frame from the page's centre, as the Escher stream gives it.
  TopLevelShape shape{.shape = 5, .frame = {-144, -72, 288, 144}};
  painter.name_pages({1});
  painter.name_shapes_in_order({{1, {shape}}});
  painter.add_letter_outlines({{5, {u"Plain Outlined\r", {{6, 14, {{1, 0.5, 0}, 2}}}}}});
  painter.startDocument({});
  painter.startPage(page(6, 4));
  painter.setStyle({});
  painter.startTextObject(box(1, 1, 4, 2));
  painter.openParagraph({});
  librevenge::RVNGPropertyList span;
  span.insert("fo:font-size", 36.0 / 72);
  span.insert("fo:color", "#0000ff");
  painter.openSpan(span);
  painter.insertText("Plain Outlined");
  painter.closeSpan();
  painter.closeParagraph();
  painter.endTextObject();
  painter.endPage();
  painter.endDocument();
}

TEST(TextLayer, OutlinedLettersAreDrawnAsShapesAndLeftOutOfTheText) {
  ScratchFolder folder;
  const std::string target = folder.file("outlined.pdf");
  auto pdf = PdfFile::create(target, true);
  ASSERT_TRUE(pdf);
  draw_outlined_box(**pdf);
  ASSERT_TRUE((*pdf)->commit());
  const std::string text = run_tool("pdftotext " + quoted(target) + " -").output;
  EXPECT_NE(text.find("Plain"), std::string::npos);
  EXPECT_EQ(text.find("Outlined"), std::string::npos) << text;

  // Drawn all the same: filled with the text's blue, outlined in orange.
  ImageCanvas canvas;
  draw_outlined_box(canvas);
  int orange = 0, blue = 0;
  for (int y = 72; y < 216; ++y) {
    for (int x = 72; x < 360; ++x) {
      const Rgba p = canvas.pixel(0, x, y);
      if (p.red > 200 && p.green > 90 && p.green < 170 && p.blue < 60) ++orange;
      if (p.red < 60 && p.green < 60 && p.blue > 200) ++blue;
    }
  }
  EXPECT_GT(orange, 100);
  EXPECT_GT(blue, 100);
}

}  // namespace
}  // namespace pubserver
