#pragma once
// libmspub's adapter, its first part: the librevenge painter libmspub drives. Each call
// becomes an item of the model (document.h) holding what it draws, and each page's items are
// recorded as libmspub hands them over, object by object, unnamed and unmended
// (raw_document.h); the assembly (page_assembly.h) makes the model's pages of them. Nothing
// is drawn here.

#include <librevenge/librevenge.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "list_numbering.h"
#include "raw_document.h"
#include "render/document/document.h"
#include "render/document/graphic_style.h"
#include "render/document/text_flow.h"
#include "render/layout/drawable_text.h"
#include "render/layout/text_layout.h"
#include "render/read/library_parse/embedded_fonts.h"
#include "shape_path.h"

namespace pubserver {

class LibmspubTranslator : public librevenge::RVNGDrawingInterface {
 public:
  LibmspubTranslator();
  ~LibmspubTranslator() override;

  // What libmspub handed over, taken once: the document is ended first if libmspub left it
  // open.
  RawDocument take_document() {
    LibmspubTranslator::endDocument();
    return std::move(document_);
  }
  // Lays out the document's text with the fonts the document carries as well as the system's.
  PangoContext* text_context() const { return text_context_.get(); }
  const FontUse& font_use() const { return font_use_; }

  void startDocument(const librevenge::RVNGPropertyList& list) override;
  void endDocument() override;
  void setDocumentMetaData(const librevenge::RVNGPropertyList& list) override;
  void defineEmbeddedFont(const librevenge::RVNGPropertyList& list) override;
  void startPage(const librevenge::RVNGPropertyList& list) override;
  void endPage() override;
  void startMasterPage(const librevenge::RVNGPropertyList&) override;
  void endMasterPage() override;
  void setStyle(const librevenge::RVNGPropertyList& list) override;
  // libmspub draws a group, and a shape of more than one part (fill, line, text), inside a
  // layer: one object of the file.
  void startLayer(const librevenge::RVNGPropertyList&) override;
  void endLayer() override;
  void startEmbeddedGraphics(const librevenge::RVNGPropertyList&) override {}
  void endEmbeddedGraphics() override {}
  void openGroup(const librevenge::RVNGPropertyList&) override {}
  void closeGroup() override {}

  void drawRectangle(const librevenge::RVNGPropertyList& list) override;
  void drawEllipse(const librevenge::RVNGPropertyList& list) override;
  void drawPolygon(const librevenge::RVNGPropertyList& list) override;
  void drawPolyline(const librevenge::RVNGPropertyList& list) override;
  void drawPath(const librevenge::RVNGPropertyList& list) override;
  void drawGraphicObject(const librevenge::RVNGPropertyList& list) override;
  void drawConnector(const librevenge::RVNGPropertyList& list) override;

  void startTextObject(const librevenge::RVNGPropertyList& list) override;
  void endTextObject() override;

  void startTableObject(const librevenge::RVNGPropertyList& list) override;
  void openTableRow(const librevenge::RVNGPropertyList& list) override;
  void closeTableRow() override {}
  void openTableCell(const librevenge::RVNGPropertyList& list) override;
  void closeTableCell() override;
  void insertCoveredTableCell(const librevenge::RVNGPropertyList&) override {}
  void endTableObject() override;

  void insertTab() override;
  void insertSpace() override;
  void insertText(const librevenge::RVNGString& text) override;
  void insertLineBreak() override;
  // libmspub never writes a field.
  void insertField(const librevenge::RVNGPropertyList&) override {}

  void openOrderedListLevel(const librevenge::RVNGPropertyList& list) override;
  void openUnorderedListLevel(const librevenge::RVNGPropertyList& list) override;
  void closeOrderedListLevel() override;
  void closeUnorderedListLevel() override;
  void openListElement(const librevenge::RVNGPropertyList& list) override;
  void closeListElement() override {}

  void defineParagraphStyle(const librevenge::RVNGPropertyList&) override {}
  void openParagraph(const librevenge::RVNGPropertyList& list) override;
  void closeParagraph() override {}
  void defineCharacterStyle(const librevenge::RVNGPropertyList&) override {}
  void openSpan(const librevenge::RVNGPropertyList& list) override;
  void closeSpan() override;
  void openLink(const librevenge::RVNGPropertyList&) override {}
  void closeLink() override {}

 private:
  struct ContextRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  };
  using CairoPtr = std::unique_ptr<cairo_t, ContextRelease>;

  // An item of the open page: an object of its own, or a part of the open layer's.
  void collect(Item item);

  // libmspub's geometry as an outline, and where it lies: `frame` where it frames an area,
  // `extent` where it spans something (a straight line spans itself). Nothing for a frame
  // far beyond the page.
  struct MeasuredPath {
    Path path;
    bool has_path = false;
    std::optional<Box> frame;
    std::optional<Box> extent;
  };
  MeasuredPath measure_path(const librevenge::RVNGPropertyList& list,
                            bool (*append)(cairo_t*, const librevenge::RVNGPropertyList&));

  void draw_shape(const librevenge::RVNGPropertyList& list,
                  bool (*append)(cairo_t*, const librevenge::RVNGPropertyList&), bool fill);
  TextFlow* text_target();
  void append_text(std::string_view clean);
  void start_paragraph(const librevenge::RVNGPropertyList& list);

  RawDocument document_;
  bool ended_ = false;
  // Declared before the context that may use its fonts, so that it outlives it.
  EmbeddedFonts embedded_fonts_;
  ContextPtr text_context_;
  // The open page is document_.pages.back().
  bool page_open_ = false;
  Box page_{0, 0, letter_width, letter_height};
  int master_depth_ = 0;
  int layer_depth_ = 0;
  // Whether the open page's last object is the open layer's, which its parts join.
  bool layer_object_open_ = false;
  GraphicStyle style_;
  std::optional<TextBox> text_object_;
  std::optional<Table> table_;
  std::optional<size_t> table_cell_;
  SpanStyle span_;
  FontUse font_use_;
  std::vector<ListLevel> lists_;
  CairoPtr measure_;
};

}  // namespace pubserver
