#include "document_pages_2k.h"

#include <algorithm>
#include <set>

namespace pubserver {

namespace {

bool is_shape_chunk(uint16_t type) {
  // The chunks libmspub draws as objects of a page: shapes, pictures and groups.
  return type == 0x00 || type == 0x02 || (type >= 0x04 && type <= 0x08) || type == 0x0f;
}

// Page ids libmspub sets aside by number, whatever the document says; it never hands
// their pages over.
bool is_set_aside_by_libmspub(uint16_t id) {
  return id == 0x108 || id == 0x109 || id == 0x10b || id == 0x10d || id == 0x116 || id == 0x119;
}

// The list of page ids that ends the document chunk: a count, the count again, the size of an
// entry (2), a zero double word, then the ids. Its place moves from version to version, so it
// is found by its header and by ending exactly where the chunk ends.
std::vector<uint16_t> listed_pages(const Contents2k& in, const Chunk2k& document) {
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

std::optional<DocumentPages2k> read_document_pages_2k(const Contents2k& in) {
  const auto is_document = [](const Chunk2k& c) { return c.type == document_chunk_2k; };
  const auto document = std::find_if(in.chunks.begin(), in.chunks.end(), is_document);
  if (document == in.chunks.end() || document->end - document->offset < 10) return std::nullopt;
  if (std::count_if(in.chunks.begin(), in.chunks.end(), is_document) != 1) return std::nullopt;

  // libmspub hands over, in the order of their ids, the pages that hold an object.
  std::set<uint16_t> pages;
  for (const Chunk2k& chunk : in.chunks) {
    if (chunk.type == page_chunk_2k) pages.insert(chunk.id);
  }
  std::set<uint16_t> handed_over_ids;
  for (const Chunk2k& chunk : in.chunks) {
    if (is_shape_chunk(chunk.type) && pages.count(chunk.parent) && !is_set_aside_by_libmspub(chunk.parent)) {
      handed_over_ids.insert(chunk.parent);
    }
  }
  const std::vector<uint16_t> handed_over(handed_over_ids.begin(), handed_over_ids.end());
  auto position_of = [&](uint16_t id) -> std::optional<std::size_t> {
    const auto found = std::lower_bound(handed_over.begin(), handed_over.end(), id);
    if (found == handed_over.end() || *found != id) return std::nullopt;
    return static_cast<std::size_t>(found - handed_over.begin());
  };

  DocumentPages2k out;
  out.handed_over = handed_over.size();
  out.background = position_of(in.word(document->offset + 8));

  // The first two listed pages are Publisher's own; the document's pages follow in order.
  constexpr std::size_t own_pages_first = 2;
  const std::vector<uint16_t> listed = listed_pages(in, *document);
  std::vector<bool> placed(handed_over.size(), false);
  for (std::size_t i = own_pages_first; i < listed.size(); ++i) {
    const auto position = position_of(listed[i]);
    if (!position || placed[*position]) continue;
    placed[*position] = true;
    out.order.push_back(*position);
  }
  for (std::size_t position = 0; position < handed_over.size(); ++position) {
    if (!placed[position]) out.order.push_back(position);
  }
  if (std::is_sorted(out.order.begin(), out.order.end())) out.order.clear();
  return out;
}

std::optional<DocumentPages2k> read_document_pages_2k(const std::vector<unsigned char>& contents) {
  const auto read = read_contents_2k(contents);
  return read ? read_document_pages_2k(*read) : std::nullopt;
}

}  // namespace pubserver
