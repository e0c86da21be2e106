#pragma once
// The pages of a Publisher 2.0 to 2000 document, read from its "Contents" stream: which of the
// pages libmspub hands over is the background page, and in what order the document has them.
//
// Those versions keep the background (what every page shows behind its own objects) as one
// more page chunk, which the document chunk names. libmspub does not know it for what it is
// and hands it over as a page of its own, among the document's pages: an extra page, blank
// when the background holds nothing libmspub draws.
//
// libmspub also hands pages over in the order of their chunk ids, while the document chunk
// ends with its own list of page ids: two pages Publisher keeps for itself, the document's
// pages in their order, then (from Publisher 3.0) one or three more pages of its own. A page
// added or moved in Publisher gets a later id, so id order is often not page order: the page
// Publisher shows first (the one its saved preview shows) can come out third.

#include <cstdint>
#include <optional>
#include <vector>

#include "contents_chunks.h"

namespace pubserver {

struct DocumentPages {
  // The background page, when libmspub hands it over.
  std::optional<uint32_t> background;
  // The pages written, by their ids, in the order the document has them; those the document's
  // list does not place (Publisher's own pages) follow in libmspub's order. Empty when that
  // order is libmspub's own or the list cannot be read.
  std::vector<uint32_t> order;
};

// Nothing for a document without a single document chunk.
std::optional<DocumentPages> read_document_pages(const ContentsChunks& contents);

}  // namespace pubserver
