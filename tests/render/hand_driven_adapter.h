#pragma once
// libmspub's adapter driven by hand, as libmspub drives it: a test makes the translator's
// calls and says what our readers read beside it; as the document ends, its pages are
// assembled and painted on the canvas given, or traced call by call.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/libmspub/page_assembly.h"
#include "render/libmspub/translator.h"
#include "render/paint/document_painting.h"
#include "render/paint/page_devices.h"
#include "render/pdf/page_canvas.h"

namespace pubserver {

class HandDrivenAdapter final : public LibmspubTranslator {
 public:
  explicit HandDrivenAdapter(PageCanvas& canvas) : devices_(std::make_unique<CanvasDevices>(canvas)) {}
  // Writes every page's drawing calls to `trace` instead.
  explicit HandDrivenAdapter(std::string& trace) : devices_(std::make_unique<TraceDevices>(trace)) {}

  // What our readers read, by the names the entry fills it under (read_beside.h).
  ReadBeside read;
  void name_pages(PagesHandedOver pages) { read.page_names = std::move(pages); }
  void leave_out_when_blank(uint32_t page) { read.leave_out_when_blank = page; }
  void write_pages_in_order(std::vector<uint32_t> order) { read.page_order = std::move(order); }
  void add_pages_of_our_own(std::vector<uint32_t> pages) { read.pages_of_our_own = std::move(pages); }
  void add_wordart(std::map<uint32_t, std::vector<WordArt>> wordart) { read.wordart = std::move(wordart); }
  void name_shapes_in_order(ShapesByPage shapes, Identity::Kind kind = Identity::Kind::shape) {
    read.shape_order = std::move(shapes);
    read.name_kind = kind;
  }
  void name_backgrounds(ShapesByPage backgrounds) { read.backgrounds = std::move(backgrounds); }
  void add_links(std::map<uint32_t, std::vector<ShapeLink>> links) { read.links = std::move(links); }
  void add_letter_outlines(std::map<uint32_t, StoryLetterOutlines> outlines) {
    read.letter_outlines = std::move(outlines);
  }
  void add_tables_read_from_document(std::vector<TableOnPage> tables) { read.objects.set_tables(std::move(tables)); }
  void add_shape_fills_read_from_document(std::vector<ShapeFillOnPage> fills) {
    read.objects.set_fills(std::move(fills));
  }
  void add_pictures_read_from_document(std::vector<PictureOnPage> pictures) {
    read.objects.set_pictures(std::move(pictures));
  }
  // What each item draws is kept in the document once its page is painted, or each page's
  // items are let go (document_painting.h).
  void keep_what_items_draw() { after_painting_ = AfterPainting::keep; }
  void forget_items_written() { after_painting_ = AfterPainting::forget_items; }

  void endDocument() override {
    LibmspubTranslator::endDocument();
    if (painted_) return;
    painted_ = true;
    document_ = assemble_document(take_document(), read);
    paint_document(document_, *devices_, text_context(), after_painting_);
  }

  // The document assembled once it ended.
  const Document& document() const { return document_; }
  Document& document() { return document_; }
  // Pages written, the blank page of an empty publication counted.
  int pages_drawn() const {
    int written = 0;
    for (const Page& page : document_.pages) written += page.written ? 1 : 0;
    return painted_ && written == 0 ? 1 : written;
  }

 private:
  std::unique_ptr<PageDevices> devices_;
  AfterPainting after_painting_ = AfterPainting::forget_drawings;
  bool painted_ = false;
  Document document_;
};

}  // namespace pubserver
