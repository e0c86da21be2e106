/*
 * Turns the page ids held by the document chunk into positions among the pages handed over,
 * placing each position once, so that the resulting order names them all or is left empty.
 */
#include "document_pages_2k.h"

#include <algorithm>

namespace pubserver {

std::optional<DocumentPages2k> read_document_pages_2k(const ContentsChunks2k& contents) {
  if (!contents.document) return std::nullopt;
  const ContentsChunk* document = &contents.chunks[*contents.document];
  // The background page's id is the word at 8, so the chunk must reach byte 10.
  if (document->end - document->offset < 10) return std::nullopt;
  const ByteReader in(contents.bytes);
  auto position_of = [&](uint16_t id) { return contents.handed_over_position(id); };

  DocumentPages2k out;
  out.handed_over = contents.handed_over.size();
  out.of_our_own = contents.pages_of_our_own.size();
  const std::size_t pages = out.handed_over + out.of_our_own;
  out.background = position_of(in.word(document->offset + 8));

  // The first two listed pages are Publisher's own; the document's pages follow in order.
  constexpr std::size_t own_pages_first = 2;
  const std::vector<uint16_t>& listed = contents.listed_pages;
  std::vector<bool> placed(pages, false);
  for (std::size_t i = own_pages_first; i < listed.size(); ++i) {
    const auto position = position_of(listed[i]);
    // Listed ids 1, 2, 30, 20, with 20 and 30 at positions 0 and 1, give the order 1, 0.
    if (!position || placed[*position]) continue;
    placed[*position] = true;
    out.order.push_back(*position);
  }
  for (std::size_t position = 0; position < pages; ++position) {
    if (!placed[position]) out.order.push_back(position);
  }
  if (std::is_sorted(out.order.begin(), out.order.end())) out.order.clear();
  return out;
}

}  // namespace pubserver
