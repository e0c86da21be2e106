#include "grouped_pictures.h"

#include <optional>

namespace pubserver {

bool lift_grouped_pictures(const ContentsChunks& contents, std::vector<unsigned char>& out) {
  // The page above a group, through any groups between; nothing when the chain leaves the
  // groups for anything else, or loops (the hop limit outlasts any real nesting).
  auto page_above = [&](uint16_t group) -> std::optional<uint16_t> {
    uint16_t at = group;
    for (std::size_t hops = 0; hops <= contents.chunks.size(); ++hops) {
      const ContentsChunk* found = contents.find(at);
      if (!found) return std::nullopt;
      if (found->type == page_chunk) return at;
      if (found->type != group_chunk) return std::nullopt;
      at = found->parent;
    }
    return std::nullopt;
  };
  bool changed = false;
  for (const ContentsChunk& chunk : contents.chunks) {
    if (chunk.type != picture_chunk) continue;
    const ContentsChunk* parent = contents.find(chunk.parent);
    if (!parent || parent->type != group_chunk) continue;
    const auto page = page_above(chunk.parent);
    if (!page) continue;
    const std::size_t at = chunk.entry + chunk_entry_parent;
    out[at] = static_cast<unsigned char>(*page & 0xff);
    out[at + 1] = static_cast<unsigned char>(*page >> 8);
    changed = true;
  }
  return changed;
}

}  // namespace pubserver
