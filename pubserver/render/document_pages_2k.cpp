#include "document_pages_2k.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>

namespace pubserver {

namespace {

// The stream is read whole; far beyond what any real document's Contents holds.
constexpr std::size_t max_contents_bytes = std::size_t{64} << 20;

// Chunk types, the first word of each chunk.
constexpr uint16_t page_chunk = 0x14;
constexpr uint16_t document_chunk = 0x15;

bool is_shape_chunk(uint16_t type) {
  // The chunks libmspub draws as objects of a page: shapes, pictures and groups.
  return type == 0x00 || type == 0x02 || (type >= 0x04 && type <= 0x08) || type == 0x0f;
}

// Page ids libmspub sets aside by number, whatever the document says; it never hands
// their pages over.
bool is_set_aside_by_libmspub(uint16_t id) {
  return id == 0x108 || id == 0x109 || id == 0x10b || id == 0x10d || id == 0x116 || id == 0x119;
}

struct Chunk {
  uint16_t id = 0;
  uint16_t parent = 0;
  uint16_t type = 0;
  std::size_t offset = 0;
};

class Reader {
 public:
  explicit Reader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
  bool has(std::size_t offset, std::size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  uint16_t word(std::size_t offset) const { return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8)); }
  uint32_t dword(std::size_t offset) const { return word(offset) | (static_cast<uint32_t>(word(offset + 2)) << 16); }

 private:
  const std::vector<unsigned char>& bytes_;
};

// The list of page ids that ends the document chunk: a count, the count again, the size of an
// entry (2), a zero double word, then the ids. Its place moves from version to version, so it
// is found by its header and by ending exactly where the chunk ends.
std::vector<uint16_t> listed_pages(const Reader& in, std::size_t chunk, std::size_t chunk_end) {
  constexpr std::size_t header_bytes = 10;
  for (std::size_t at = chunk + 2; at + header_bytes <= chunk_end; at += 2) {
    const std::size_t count = in.word(at);
    if (count == 0 || in.word(at + 2) != count || in.word(at + 4) != 2 || in.dword(at + 6) != 0) continue;
    if (at + header_bytes + 2 * count != chunk_end) continue;
    std::vector<uint16_t> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) ids.push_back(in.word(at + header_bytes + 2 * i));
    return ids;
  }
  return {};
}

}  // namespace

std::optional<DocumentPages2k> read_document_pages_2k(const std::vector<unsigned char>& contents) {
  const Reader in(contents);
  // E8 AC 22 00 opens the Contents of Publisher 2.0 to 2000; 2002 and later write 2C.
  if (!in.has(0, 0x1a) || in.word(0) != 0xace8 || in.word(2) != 0x0022) return std::nullopt;
  // The chunk table: a count, then per chunk a word, its id, its parent's id and its offset.
  const std::size_t table = in.dword(0x16);
  if (!in.has(table, 2)) return std::nullopt;
  const std::size_t count = in.word(table);
  constexpr std::size_t entry_bytes = 10;
  if (!in.has(table + 2, count * entry_bytes)) return std::nullopt;
  std::vector<Chunk> chunks;
  chunks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = table + 2 + i * entry_bytes;
    Chunk chunk{in.word(entry + 2), in.word(entry + 4), 0, in.dword(entry + 6)};
    if (!in.has(chunk.offset, 2)) continue;
    chunk.type = in.word(chunk.offset);
    chunks.push_back(chunk);
  }
  const auto document = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.type == document_chunk; });
  if (document == chunks.end() || !in.has(document->offset, 10)) return std::nullopt;
  if (std::count_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.type == document_chunk; }) != 1) {
    return std::nullopt;
  }
  // A chunk ends where the next one in the stream begins (the table itself is one of them).
  std::size_t document_end = contents.size();
  for (const Chunk& chunk : chunks) {
    if (chunk.offset > document->offset) document_end = std::min(document_end, chunk.offset);
  }
  if (table > document->offset) document_end = std::min(document_end, table);

  // libmspub hands over, in the order of their ids, the pages that hold an object.
  std::set<uint16_t> pages;
  for (const Chunk& chunk : chunks) {
    if (chunk.type == page_chunk) pages.insert(chunk.id);
  }
  std::set<uint16_t> handed_over_ids;
  for (const Chunk& chunk : chunks) {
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
  const std::vector<uint16_t> listed = listed_pages(in, document->offset, document_end);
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

std::optional<DocumentPages2k> read_document_pages_2k(librevenge::RVNGInputStream& document) {
  if (!document.isStructured()) return std::nullopt;
  std::unique_ptr<librevenge::RVNGInputStream> stream(document.getSubStreamByName("Contents"));
  if (!stream) return std::nullopt;
  std::vector<unsigned char> contents;
  stream->seek(0, librevenge::RVNG_SEEK_SET);
  while (!stream->isEnd() && contents.size() < max_contents_bytes) {
    unsigned long got = 0;
    const unsigned char* data = stream->read(65536, got);
    if (!data || got == 0) break;
    contents.insert(contents.end(), data, data + got);
  }
  if (contents.size() >= max_contents_bytes) return std::nullopt;
  return read_document_pages_2k(contents);
}

}  // namespace pubserver
