#include "background_page_2k.h"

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

}  // namespace

std::optional<std::size_t> background_page_position(const std::vector<unsigned char>& contents) {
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
  const uint16_t background = in.word(document->offset + 8);

  // libmspub hands over, in the order of their ids, the pages that hold an object.
  std::set<uint16_t> pages;
  for (const Chunk& chunk : chunks) {
    if (chunk.type == page_chunk) pages.insert(chunk.id);
  }
  std::set<uint16_t> handed_over;
  for (const Chunk& chunk : chunks) {
    if (is_shape_chunk(chunk.type) && pages.count(chunk.parent) && !is_set_aside_by_libmspub(chunk.parent)) {
      handed_over.insert(chunk.parent);
    }
  }
  const auto found = handed_over.find(background);
  if (found == handed_over.end()) return std::nullopt;
  return static_cast<std::size_t>(std::distance(handed_over.begin(), found));
}

std::optional<std::size_t> background_page_position(librevenge::RVNGInputStream& document) {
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
  return background_page_position(contents);
}

}  // namespace pubserver
