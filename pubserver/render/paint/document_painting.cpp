#include "document_painting.h"

#include "page_items.h"

namespace pubserver {

namespace {

void pass_metadata(const Document& document, PageDevices& devices) {
  const struct {
    const char* label;
    PageCanvas::Metadata key;
  } keys[] = {{"title", PageCanvas::Metadata::title},     {"author", PageCanvas::Metadata::author},
              {"subject", PageCanvas::Metadata::subject}, {"keywords", PageCanvas::Metadata::keywords},
              {"created", PageCanvas::Metadata::created}, {"modified", PageCanvas::Metadata::modified}};
  for (const auto& [label, key] : keys) {
    if (const auto found = document.metadata.find(label); found != document.metadata.end()) {
      devices.set_metadata(key, found->second);
    }
  }
}

}  // namespace

void paint_document(Document& document, PageDevices& devices, PangoContext* text, AfterPainting after) {
  pass_metadata(document, devices);
  LinkedStories stories;
  plan_linked_stories(document, text, stories);
  bool any_written = false;
  for (Page& page : document.pages) {
    if (!page.written) continue;
    any_written = true;
    DrawingDevice* device = devices.begin_page(page.width, page.height);
    if (device && page.items_drawn) {
      paint_page_items(*device, text, page.items, Box{0, 0, page.width, page.height}, stories);
    }
    if (after == AfterPainting::forget_items) {
      std::vector<Item>().swap(page.items);
    } else if (after == AfterPainting::forget_drawings) {
      for (Item& item : page.items) item.drawing = std::monostate{};
    }
    devices.end_page();
  }
  if (!any_written) {
    devices.begin_page(document.page_when_empty.width, document.page_when_empty.height);
    devices.end_page();
  }
}

}  // namespace pubserver
