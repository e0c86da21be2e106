/*
 * Walks the linked chunk lists of a text stream and gathers their references into one flat vector,
 * in the order met; a list that runs off the stream discards everything gathered.
 */
#include "quill_chunks_2002.h"

#include <set>

namespace pubserver {

namespace {

constexpr std::size_t first_chunk_list = 0x18;
constexpr std::size_t chunk_list_header = 8;
constexpr std::size_t chunk_reference_size = 24;
constexpr std::size_t name_offset = 2;  // within a reference
constexpr std::size_t most_chunk_lists = 4096;

}  // namespace

std::optional<std::vector<QuillChunk>> quill_chunks(const ByteReader& in) {
  std::vector<QuillChunk> chunks;
  std::set<std::size_t> seen;
  for (std::size_t list = first_chunk_list; list != 0xffffffff;) {
    // A repeated list, or the 4097th distinct one, ends the walk but keeps the chunks already
    // read.
    if (!seen.insert(list).second || seen.size() > most_chunk_lists) break;
    if (!in.has(list, chunk_list_header)) return std::nullopt;
    const std::size_t count = in.word(list + 2);
    const std::size_t next = in.dword(list + 4);
    if (!in.has(list + chunk_list_header, count * chunk_reference_size)) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
      // The first list's references start at 0x20, 0x38 and so on; the first has its name at 0x22,
      // its offset at 0x30 and its length at 0x34.
      const std::size_t at = list + chunk_list_header + i * chunk_reference_size;
      QuillChunk chunk;
      for (std::size_t letter = 0; letter < 4; ++letter) chunk.name += static_cast<char>(in.byte(at + name_offset + letter));
      chunk.at = at;
      chunk.offset = in.dword(at + quill_reference_offset);
      chunk.length = in.dword(at + quill_reference_offset + 4);
      chunks.push_back(std::move(chunk));
    }
    list = next;
  }
  return chunks;
}

}  // namespace pubserver
