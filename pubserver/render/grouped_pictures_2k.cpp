#include "grouped_pictures_2k.h"

#include <map>
#include <optional>

namespace pubserver {

bool lift_grouped_pictures_2k(const Contents2k& contents, std::vector<unsigned char>& out) {
  std::map<uint16_t, const Chunk2k*> by_id;
  for (const Chunk2k& chunk : contents.chunks) by_id.emplace(chunk.id, &chunk);
  // The page above a group, through any groups between; nothing when the chain leaves the
  // groups for anything else, or loops (the hop limit outlasts any real nesting).
  auto page_above = [&](uint16_t group) -> std::optional<uint16_t> {
    uint16_t at = group;
    for (std::size_t hops = 0; hops <= contents.chunks.size(); ++hops) {
      const auto found = by_id.find(at);
      if (found == by_id.end()) return std::nullopt;
      if (found->second->type == page_chunk_2k) return at;
      if (found->second->type != group_chunk_2k) return std::nullopt;
      at = found->second->parent;
    }
    return std::nullopt;
  };
  bool changed = false;
  for (const Chunk2k& chunk : contents.chunks) {
    if (chunk.type != picture_chunk_2k) continue;
    const auto parent = by_id.find(chunk.parent);
    if (parent == by_id.end() || parent->second->type != group_chunk_2k) continue;
    const auto page = page_above(chunk.parent);
    if (!page) continue;
    const std::size_t at = chunk.entry + chunk_entry_parent_2k;
    out[at] = static_cast<unsigned char>(*page & 0xff);
    out[at + 1] = static_cast<unsigned char>(*page >> 8);
    changed = true;
  }
  return changed;
}

}  // namespace pubserver
