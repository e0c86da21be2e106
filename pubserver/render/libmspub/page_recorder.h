#pragma once
// Records the pages libmspub's adapter has read in the document model, in the order the
// document has its pages (held until the document ends when that is not the order they come
// in), a blank background page marked left out. Nothing is drawn here: the document, once
// whole, is painted by paint/document_painting.

#include <cstdint>
#include <vector>

#include "render/document/box.h"
#include "render/document/document.h"

namespace pubserver {

class PageRecorder {
 public:
  explicit PageRecorder(Document& document) : document_(document) {}
  PageRecorder(const PageRecorder&) = delete;
  PageRecorder& operator=(const PageRecorder&) = delete;

  // The pages are recorded in this order, by their page chunks' ids, instead of as they come:
  // each is held until the document ends. If the pages held are not the ones `order`
  // places, they are recorded as they came.
  void record_in_order(std::vector<uint32_t> order) { order_ = std::move(order); }

  // The page's items, in drawing order, and its links: recorded now, or held. `items_drawn`: whether they
  // are drawn when the page is written (not a master page's).
  void finish(const Box& page, Page::Role role, const Identity& identity, std::vector<Item> items,
              std::vector<Link> links, bool items_drawn);
  // The held pages are recorded; a publication without a single page written is written as
  // one blank page of `last_page`'s size, the way Publisher exports an empty publication.
  void end(const Box& last_page, bool items_drawn);

  // Pages written, the blank page of an empty publication counted once the document ends.
  int pages_written() const { return pages_written_; }

 private:
  struct HeldPage {
    Box page;
    Page::Role role = Page::Role::page;
    Identity identity;
    std::vector<Item> items;
    std::vector<Link> links;
  };
  void record(const Box& page, Page::Role role, const Identity& identity, std::vector<Item> items,
              std::vector<Link> links, bool items_drawn);

  Document& document_;
  std::vector<uint32_t> order_;
  std::vector<HeldPage> held_;
  int pages_written_ = 0;
};

}  // namespace pubserver
