#include "contents_2k.h"

#include <algorithm>
#include <memory>

namespace pubserver {

namespace {

// The stream is read whole; far beyond what any real document's Contents holds.
constexpr std::size_t max_contents_bytes = std::size_t{64} << 20;

}  // namespace

std::optional<Contents2k> read_contents_2k(std::vector<unsigned char> bytes) {
  Contents2k contents;
  contents.bytes = std::move(bytes);
  const Contents2k& in = contents;
  // E8 AC 22 00 opens the Contents of Publisher 2.0 to 2000; 2002 and later write 2C.
  if (!in.has(0, 0x1a) || in.word(0) != 0xace8 || in.word(2) != 0x0022) return std::nullopt;
  // The chunk table: a count, then per chunk a word, its id, its parent's id and its offset.
  contents.table = in.dword(0x16);
  if (!in.has(contents.table, 2)) return std::nullopt;
  const std::size_t count = in.word(contents.table);
  constexpr std::size_t entry_bytes = 10;
  if (!in.has(contents.table + 2, count * entry_bytes)) return std::nullopt;
  std::vector<std::size_t> starts{contents.table, in.bytes.size()};
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = contents.table + 2 + i * entry_bytes;
    Chunk2k chunk{in.word(entry + 2), in.word(entry + chunk_entry_parent_2k), 0, in.dword(entry + 6), 0, entry};
    if (!in.has(chunk.offset, 2)) continue;
    chunk.type = in.word(chunk.offset);
    contents.chunks.push_back(chunk);
    starts.push_back(chunk.offset);
  }
  std::sort(starts.begin(), starts.end());
  for (Chunk2k& chunk : contents.chunks) chunk.end = *std::upper_bound(starts.begin(), starts.end(), chunk.offset);
  return contents;
}

std::optional<Contents2k> read_contents_2k(librevenge::RVNGInputStream& document) {
  if (!document.isStructured()) return std::nullopt;
  std::unique_ptr<librevenge::RVNGInputStream> stream(document.getSubStreamByName("Contents"));
  if (!stream) return std::nullopt;
  std::vector<unsigned char> bytes;
  stream->seek(0, librevenge::RVNG_SEEK_SET);
  while (!stream->isEnd() && bytes.size() < max_contents_bytes) {
    unsigned long got = 0;
    const unsigned char* data = stream->read(65536, got);
    if (!data || got == 0) break;
    bytes.insert(bytes.end(), data, data + got);
  }
  if (bytes.size() >= max_contents_bytes) return std::nullopt;
  return read_contents_2k(std::move(bytes));
}

}  // namespace pubserver
