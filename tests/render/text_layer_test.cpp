// What the PDF's text layer holds of a text box: the lines drawn, and nothing of the text that
// overflows a box with no box after it, which Publisher hides.
#include <gtest/gtest.h>

#include <string>

#include "pdf_tools.h"
#include "property_lists.h"
#include "render/page_painter.h"
#include "render/pdf/pdf_file.h"
#include "scratch_folder.h"

namespace pubserver {
namespace {

using testing::box;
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
    PagePainter painter(**pdf);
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

}  // namespace
}  // namespace pubserver
