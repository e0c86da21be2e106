#include "document_pages_2k.h"

#include <algorithm>

namespace pubserver {

namespace {

// The list of page ids that ends the document chunk: a count, the count again, the size of an
// entry (2), a zero double word, then the ids. Its place moves from version to version, so it
// is found by its header and by ending exactly where the chunk ends.
std::vector<uint16_t> listed_pages(const ContentsBytes& in, const ContentsChunk& document) {
  constexpr std::size_t header_bytes = 10;
  for (std::size_t at = document.offset + 2; at + header_bytes <= document.end; at += 2) {
    const std::size_t count = in.word(at);
    if (count == 0 || in.word(at + 2) != count || in.word(at + 4) != 2 || in.dword(at + 6) != 0) continue;
    if (at + header_bytes + 2 * count != document.end) continue;
    std::vector<uint16_t> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) ids.push_back(in.word(at + header_bytes + 2 * i));
    return ids;
  }
  return {};
}

}  // namespace

std::optional<DocumentPages2k> read_document_pages_2k(const ContentsChunks2k& contents) {
  const auto is_document = [](const ContentsChunk& c) { return c.type == document_chunk_2k; };
  const auto document = std::find_if(contents.chunks.begin(), contents.chunks.end(), is_document);
  if (document == contents.chunks.end() || document->end - document->offset < 10) return std::nullopt;
  if (std::count_if(contents.chunks.begin(), contents.chunks.end(), is_document) != 1) return std::nullopt;
  const ContentsBytes in(contents.bytes);
  auto position_of = [&](uint16_t id) { return contents.handed_over_position(id); };

  DocumentPages2k out;
  out.handed_over = contents.handed_over.size();
  out.background = position_of(in.word(document->offset + 8));

  // The first two listed pages are Publisher's own; the document's pages follow in order.
  constexpr std::size_t own_pages_first = 2;
  const std::vector<uint16_t> listed = listed_pages(in, *document);
  std::vector<bool> placed(out.handed_over, false);
  for (std::size_t i = own_pages_first; i < listed.size(); ++i) {
    const auto position = position_of(listed[i]);
    if (!position || placed[*position]) continue;
    placed[*position] = true;
    out.order.push_back(*position);
  }
  for (std::size_t position = 0; position < out.handed_over; ++position) {
    if (!placed[position]) out.order.push_back(position);
  }
  if (std::is_sorted(out.order.begin(), out.order.end())) out.order.clear();
  return out;
}

}  // namespace pubserver
