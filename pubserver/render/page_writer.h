#pragma once
// Writes the pages libmspub's adapter has read: each page is recorded in the document model
// and painted from its items through a page's device (paint/page_items), in the order the document has
// its pages (held until the document ends when that is not the order they come in), a blank
// background page left out.

#include <pango/pango.h>

#include <cstdint>
#include <vector>

#include "render/document/box.h"
#include "render/document/document.h"
#include "render/layout/linked_stories.h"
#include "render/paint/page_devices.h"

namespace pubserver {

class PageWriter {
 public:
  // Records each page it writes in `pages`.
  PageWriter(PageDevices& devices, std::vector<Page>& pages) : devices_(devices), pages_(pages) {}
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  // What each item draws (its path, picture bytes, text) is let go once its page is written,
  // so that a document's pictures are not all held until the PDF is finished; kept, the
  // pages can be painted again from the document alone.
  void keep_what_items_draw() { keep_drawings_ = true; }
  // For a writer whose pages nobody reads back (one writing a PDF): each page's items, not
  // only what they draw, are let go once the page is written, so that pages written hold
  // nothing while later ones are drawn. The pages stay listed, without their items.
  void forget_items_written() { forget_items_ = true; }
  // The pages are written in this order, by their page chunks' ids, instead of as they come:
  // each is held until the document ends. If the pages held are not the ones `order`
  // places, they are written as they came.
  void write_in_order(std::vector<uint32_t> order) { order_ = std::move(order); }

  // A page starts: it is begun at once when it is written as it comes, unless
  // it may be left out (then only once it is written).
  void start(const Box& page, bool may_be_left_out);
  // The page's items, in drawing order: written now, or held. `paint`: whether to draw them
  // (not for a master page's); `text` lays out their text.
  void finish(const Box& page, Page::Role role, const Identity& identity, std::vector<Item> items,
              std::vector<Link> links, bool paint, PangoContext* text);
  // The held pages are written (`paint` as above); a publication without a single page
  // written still exports as one blank page of `last_page`'s size, the way Publisher exports
  // an empty publication.
  void end(const Box& last_page, bool paint, PangoContext* text);

  int pages_written() const { return pages_written_; }

 private:
  struct HeldPage {
    Box page;
    Page::Role role = Page::Role::page;
    Identity identity;
    std::vector<Item> items;
    std::vector<Link> links;
  };
  void write(const Box& page, Page::Role role, const Identity& identity, std::vector<Item> items,
             std::vector<Link> links, bool paint, PangoContext* text);

  PageDevices& devices_;
  std::vector<Page>& pages_;
  bool keep_drawings_ = false;
  bool forget_items_ = false;
  std::vector<uint32_t> order_;
  std::vector<HeldPage> held_;
  DrawingDevice* device_ = nullptr;  // of the page begun
  int pages_written_ = 0;
  LinkedStories stories_;
};

}  // namespace pubserver
