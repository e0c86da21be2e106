/*
 * Matches the document's page list against the written pages by position rather than by id. Listed
 * pages come first and the rest follow, and an order is given only when it differs from the
 * written one. The background is looked up separately, among libmspub's pages alone.
 */
#include "document_pages.h"

#include <algorithm>

namespace pubserver {

std::optional<DocumentPages> read_document_pages(const ContentsChunks& contents) {
  if (!contents.document) return std::nullopt;
  const ContentsChunk* document = &contents.chunks[*contents.document];
  if (document->end - document->offset < 10) return std::nullopt;
  const ByteReader in(contents.bytes);

  DocumentPages out;
  // The pages written: libmspub's, then those of our own.
  std::vector<uint16_t> written = contents.handed_over;
  written.insert(written.end(), contents.pages_of_our_own.begin(), contents.pages_of_our_own.end());
  const uint16_t background = in.word(document->offset + 8);
  // The search needs handed_over sorted by id; a background missing from it stays unset.
  if (std::binary_search(contents.handed_over.begin(), contents.handed_over.end(), background)) {
    out.background = background;
  }

  // The first two listed pages are Publisher's own; the document's pages follow in order.
  constexpr std::size_t own_pages_first = 2;
  const std::vector<uint16_t>& listed = contents.listed_pages;
  std::vector<bool> placed(written.size(), false);
  std::vector<std::size_t> positions;
  for (std::size_t i = own_pages_first; i < listed.size(); ++i) {
    const auto found = std::find(written.begin(), written.end(), listed[i]);
    if (found == written.end()) continue;
    const auto position = static_cast<std::size_t>(found - written.begin());
    if (placed[position]) continue;
    placed[position] = true;
    positions.push_back(position);
  }
  for (std::size_t position = 0; position < written.size(); ++position) {
    if (!placed[position]) positions.push_back(position);
  }
  // Each position occurs once, so sorted means unchanged. Written 5, 7, 9 with 9, 5 listed gives
  // positions 2, 0, 1 and order 9, 5, 7.
  if (!std::is_sorted(positions.begin(), positions.end())) {
    for (const std::size_t position : positions) out.order.push_back(written[position]);
  }
  return out;
}

}  // namespace pubserver
