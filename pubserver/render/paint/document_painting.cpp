/*
 * Painting runs in one pass: metadata and language go to the devices first, linked stories are
 * planned over the whole document, then each written page is begun, painted, relieved of what it
 * holds and ended. The stories object is shared by all the pages, so text that continues from one
 * page to another depends on this order. The document is changed along the way unless the caller
 * asks to keep everything.
 */
#include "document_painting.h"

#include "page_items.h"

#include <map>
#include <string>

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

// Adds up text size per language, so one long run outweighs several short ones. Runs that name no
// language count for nothing.
void count_languages(const TextFlow& flow, std::map<std::string, std::size_t>& letters) {
  for (const Paragraph& paragraph : flow.paragraphs) {
    for (const TextRun& run : paragraph.runs) {
      if (!run.style.language.empty()) letters[run.style.language] += run.text.size();
    }
  }
}

}  // namespace

// Pages that will not be written count too. Only items that are themselves a text box or a table
// add to the totals.
std::string document_language(const Document& document) {
  std::map<std::string, std::size_t> letters;
  for (const Page& page : document.pages) {
    for (const Item& item : page.items) {
      if (const auto* box = std::get_if<TextBox>(&item.drawing)) count_languages(box->flow, letters);
      if (const auto* table = std::get_if<Table>(&item.drawing)) {
        for (const TableCell& cell : table->cells) count_languages(cell.text, letters);
      }
    }
  }
  std::string language;
  std::size_t most = 0;
  for (const auto& [name, count] : letters) {
    // The strict comparison settles ties by the map's order: with "de" and "en" both at 40, "de"
    // is kept. A language whose runs are all empty never wins, as its count is 0.
    if (count > most) {
      language = name;
      most = count;
    }
  }
  return language;
}

void paint_document(Document& document, PageDevices& devices, PangoContext* text, AfterPainting after) {
  pass_metadata(document, devices);
  // The language most of the text is in, as the text's runs say it.
  if (const std::string language = document_language(document); !language.empty()) {
    devices.set_metadata(PageCanvas::Metadata::language, language);
  }
  // This has to come before the loop, which empties pages as it goes: planning needs the items of
  // all of them.
  LinkedStories stories;
  plan_linked_stories(document, text, stories);
  bool any_written = false;
  for (Page& page : document.pages) {
    // A page passed over here also keeps its items, whatever `after` says.
    if (!page.written) continue;
    any_written = true;
    DrawingDevice* device = devices.begin_page(page.width, page.height);
    // Without a device, or with its items not to be drawn, the page is still begun and ended, so
    // it keeps its place in the output.
    if (device && page.items_drawn) {
      paint_page_items(*device, text, page.items, Box{0, 0, page.width, page.height}, stories, page.links);
    }
    if (after == AfterPainting::forget_items) {
      // Swapping with an empty vector gives the storage back, which clear() need not do.
      std::vector<Item>().swap(page.items);
    } else if (after == AfterPainting::forget_drawings) {
      // The items themselves stay, with their identity and alternative text; only what they draw
      // is released.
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
