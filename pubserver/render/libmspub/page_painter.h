#pragma once
// libmspub's adapter: the librevenge painter libmspub drives. Each of its calls becomes an item
// of the page's model (document.h) that holds what it draws; each page, once read, goes to
// the PageRecorder, which records it in the document. Nothing is drawn while libmspub reads:
// the document, once whole, is painted by paint/document_painting.

#include <librevenge/librevenge.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "render/layout/drawable_text.h"
#include "objects_read_from_document.h"
#include "render/document/document.h"
#include "render/document/graphic_style.h"
#include "render/document/text_flow.h"
#include "render/layout/table_layout.h"
#include "render/layout/text_layout.h"
#include "render/paint/document_painting.h"
#include "render/pdf/page_canvas.h"
#include "render/pdf/page_size.h"
#include "render/read/libmspub/drawn_objects.h"
#include "render/read/libmspub/embedded_fonts.h"
#include "render/read/quill_2002/inline_objects.h"
#include "render/read/quill_2002/lists.h"
#include "render/read/quill_2002/text_fields.h"
#include "render/read/ole/summary_information.h"
#include "render/read/quill_2002/text_outline.h"
#include "render/read/escher_2002/shapes.h"
#include "page_recorder.h"
#include "shape_path.h"

namespace pubserver {

class PagePainter final : public librevenge::RVNGDrawingInterface {
 public:
  // Reads the document into its model only.
  PagePainter();
  // Also paints the document on `canvas` once it ends, for whoever drives the adapter by
  // hand (tests) rather than painting the model itself.
  explicit PagePainter(PageCanvas& canvas);
  ~PagePainter() override;

  int pages_drawn() const { return recorder_.pages_written(); }
  // What was read, page by page in the order written, each page's items in drawing order.
  const Document& document() const { return document_; }
  Document& document() { return document_; }
  // Lays out the document's text with the fonts the document carries as well as the system's.
  PangoContext* text_context() const { return text_context_.get(); }
  // For the canvas painted when the document ends: what each item draws is kept in the
  // document once its page is painted, or each page's items are let go (document_painting.h).
  void keep_what_items_draw() { after_painting_ = AfterPainting::keep; }
  void forget_items_written() { after_painting_ = AfterPainting::forget_items; }
  const FontUse& font_use() const { return font_use_; }

  // The pages libmspub will hand over, by their page chunks' ids in the order it hands them
  // over (read/libmspub/drawn_objects.h): each page it hands over is named by the next, once; a page
  // beyond them, or one named already, stays unnamed, and nothing read for a page is given to
  // it. Everything below that is given by page is keyed by these ids.
  void name_pages(PagesHandedOver pages) { page_names_ = std::move(pages); }
  // This page is left out of the PDF when it draws nothing: the background page of a
  // Publisher 2.0-2000 document (read/chunks_2k/document_pages.h).
  void leave_out_when_blank(uint32_t page) { leave_out_when_blank_ = page; }
  // The pages are written in this order, by their page chunks, instead of as they come
  // (page_recorder.h).
  void write_pages_in_order(std::vector<uint32_t> order) { recorder_.record_in_order(std::move(order)); }
  // After the pages libmspub hands over, these pages of the document, which it passes by, are
  // written with what is read for them from the document itself (their tables), provided it
  // handed over the pages named, no more and no fewer.
  void add_pages_of_our_own(std::vector<uint32_t> pages) { pages_of_our_own_ = std::move(pages); }

  // WordArt that libmspub does not hand over, by its page (read/escher_2002/shapes.h); drawn in front
  // of what the page holds.
  void add_wordart(std::map<uint32_t, std::vector<WordArt>> wordart) { wordart_ = std::move(wordart); }

  // The top-level shapes of each page in the order libmspub draws them (read/libmspub/drawn_objects.h): each
  // object libmspub draws there is named, as it comes, by the next of them whose frame it
  // fills; an object none fits stays unnamed.
  // `kind`: whether they are Escher shapes (2002+) or chunks (2.0-2000).
  void name_shapes_in_order(ShapesByPage shapes, Identity::Kind kind = Identity::Kind::shape) {
    shape_order_ = std::move(shapes);
    name_kind_ = kind;
  }
  // The shapes libmspub fills each page with as its background, in the order it draws them
  // (read/escher_2002/shapes.h), before anything else of the page: each object that fills the page
  // before the page's own shapes are named is named by the next of them.
  void name_backgrounds(ShapesByPage backgrounds) { backgrounds_ = std::move(backgrounds); }

  // Outlined letters of the stories libmspub hands over, by the shape that shows each
  // (read/quill_2002/text_outline.h): given to the text of that shape once it is named.
  // The links of each page's shapes (read/escher_2002/shapes.h): they go on the page, over each frame.
  void add_links(std::map<uint32_t, std::vector<ShapeLink>> links) { links_ = std::move(links); }
  // WordArt the document holds that is not drawn (read/escher_2002/shapes.h).
  void count_wordart_not_drawn(std::size_t count) { document_.wordart_not_drawn = count; }

  void add_letter_outlines(std::map<uint32_t, StoryLetterOutlines> outlines) { letter_outlines_ = std::move(outlines); }
  // Text boxes set inline in the stories libmspub hands over, by the shape that shows each
  // story (read/quill_2002/inline_objects.h): their text is put where each stands once the shape is named.
  void add_inline_objects(std::map<uint32_t, std::vector<InlineObject>> objects) { inline_objects_ = std::move(objects); }
  // The list items of each story that has some, by each shape that shows the story
  // (read/quill_2002/lists.h): their labels are put in front of their paragraphs once the shape is named.
  void add_lists(std::map<uint32_t, StoryLists> lists) { lists_read_ = std::move(lists); }
  // Page-number fields of the stories libmspub hands over, by the shape that shows each story
  // (read/quill_2002/text_fields.h), and each page's number by its page chunk: each field shows the
  // number of the page its shape is drawn on.
  void add_page_number_fields(std::map<uint32_t, std::vector<std::size_t>> fields, std::map<uint32_t, int> numbers) {
    page_number_fields_ = std::move(fields);
    page_numbers_ = std::move(numbers);
  }

  // What libmspub drops or misreads, read from the document itself: tables, pictures that
  // replace libmspub's misplaced copies, and fills that replace libmspub's for the shapes on
  // their frames (objects_read_from_document.h).
  void add_tables_read_from_document(std::vector<TableOnPage> tables) { read_.set_tables(std::move(tables)); }
  void add_shape_fills_read_from_document(std::vector<ShapeFillOnPage> fills) { read_.set_fills(std::move(fills)); }
  void add_pictures_read_from_document(std::vector<PictureOnPage> pictures) { read_.set_pictures(std::move(pictures)); }

  void startDocument(const librevenge::RVNGPropertyList& list) override;
  void endDocument() override;
  // The document's properties, read from its own property set: they stand before what
  // libmspub hands over, which fills only what they leave empty.
  void set_document_properties(const SummaryInformation& properties);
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
  struct ListLevel {
    bool ordered = false;
    std::string bullet;
    std::string prefix;
    std::string suffix;
    int next_number = 1;
  };

  struct ContextRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  };
  using CairoPtr = std::unique_ptr<cairo_t, ContextRelease>;

  void collect(Item item);
  // The open page's WordArt among its items, each before the first item named by a shape
  // that comes after it in the file's order (in front of everything when none is).
  void place_wordart();
  // Of the open page's, what was read by page: nothing for a page not named.
  template <typename Value>
  const Value* read_for_open_page(const std::map<uint32_t, Value>& by_page) const;
  // Names the object whose items are the open page's from `first` on.
  void name_object(std::size_t first);
  // Names the parts of an object named by a group by the group's members they draw.
  void name_members(std::size_t first, const TopLevelShape& group);
  // Mends what libmspub draws of a named object otherwise than the file says.
  void correct_object(std::size_t first, const TopLevelShape& shape);
  // Gives the parts of a shape libmspub draws (the items from `first` on named by its chunk)
  // the fill and outline read for it.
  void correct_shape_read(std::size_t first, uint16_t chunk);
  // Draws the black line of a shape whose line names no colour (`width` points wide) on what
  // libmspub draws of it from `first` on: on its fill (or its picture), else on its outline.
  void draw_black_line(std::size_t first, const TopLevelShape& shape, double width);
  // The open page's items go to the writer.
  void finish_page(Page::Role role);
  void place_objects_read_from_document();
  void write_pages_of_our_own();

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

  void draw_shape(const librevenge::RVNGPropertyList& list, bool (*append)(cairo_t*, const librevenge::RVNGPropertyList&),
                  bool fill);
  TextFlow* text_target();
  void append_text(std::string_view clean);
  bool font_has(char32_t character) const;
  void start_paragraph(const librevenge::RVNGPropertyList& list);

  std::optional<CanvasDevices> canvas_;
  AfterPainting after_painting_ = AfterPainting::forget_drawings;
  bool painted_ = false;
  Document document_;
  // Declared before the context that may use its fonts, so that it outlives it.
  EmbeddedFonts embedded_fonts_;
  ContextPtr text_context_;
  PageRecorder recorder_{document_};
  bool page_open_ = false;
  Box page_{0, 0, letter_width, letter_height};
  PagesHandedOver page_names_;
  std::size_t pages_handed_over_ = 0;  // what names the next page libmspub hands over
  std::set<uint32_t> pages_named_;
  Identity open_page_;
  std::optional<uint32_t> leave_out_when_blank_;
  bool open_page_may_be_left_out_ = false;
  std::vector<uint32_t> pages_of_our_own_;
  int master_depth_ = 0;
  GraphicStyle style_;
  std::optional<TextBox> text_object_;
  std::optional<Table> table_;
  std::optional<size_t> table_cell_;
  SpanStyle span_;
  FontUse font_use_;
  std::vector<ListLevel> lists_;
  std::map<uint32_t, std::vector<WordArt>> wordart_;
  std::map<uint32_t, std::vector<ShapeLink>> links_;
  std::map<uint32_t, StoryLetterOutlines> letter_outlines_;
  std::map<uint32_t, std::vector<InlineObject>> inline_objects_;
  std::map<uint32_t, StoryLists> lists_read_;
  std::map<uint32_t, std::vector<std::size_t>> page_number_fields_;
  std::map<uint32_t, int> page_numbers_;
  std::vector<Item> items_;
  ShapesByPage shape_order_;
  Identity::Kind name_kind_ = Identity::Kind::shape;
  std::size_t next_shape_ = 0;  // of the open page's, the first not yet named
  ShapesByPage backgrounds_;
  std::size_t next_background_ = 0;  // of the open page's, the first not yet named
  // Of the open page's shapes read here, those libmspub drew a part of.
  std::set<uint16_t> shapes_read_drawn_;
  // Of the open page's shapes, those whose fill was given the black line here: libmspub's
  // strokes of their sides, drawn as parts after it, are left out.
  std::set<uint32_t> lines_drawn_on_fill_;
  int layer_depth_ = 0;
  std::size_t layer_first_item_ = 0;
  ObjectsReadFromDocument read_;
  CairoPtr measure_;
};

}  // namespace pubserver
