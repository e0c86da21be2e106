#include "drawn_order_2k.h"

namespace pubserver {

std::map<std::size_t, std::vector<TopLevelShape>> drawn_order_2k(const ContentsChunks2k& contents) {
  if (contents.publisher_2_0()) return {};
  constexpr std::size_t frame_at = 6;  // four signed EMU: left, top, right, bottom
  // Publisher 3.0 to 97 count them from a point above and left of the page's centre (as the
  // tables' reader does), 98 and 2000 from the centre itself (as the fills' reader does).
  const double origin_emu = contents.version == PublisherVersion::v3_0_to_97 ? coordinate_origin_emu_2k(contents) : 0;
  std::map<std::size_t, std::vector<TopLevelShape>> order;
  for (const auto& [page, position] : contents.handed_over) {
    const auto members = contents.members.find(page);
    if (members == contents.members.end()) continue;
    std::vector<TopLevelShape>& objects = order[position];
    for (const std::size_t index : members->second) {
      const ContentsChunk& chunk = contents.chunks[index];
      if (!ContentsChunks2k::is_drawn_by_libmspub(chunk.type)) continue;
      const auto place = object_place_2k(contents, chunk, frame_at);
      if (!place) continue;
      objects.push_back({chunk.id, Box{(static_cast<double>(place->left) - origin_emu) / emu_per_point_2k,
                                       (static_cast<double>(place->top) - origin_emu) / emu_per_point_2k,
                                       static_cast<double>(place->right - place->left) / emu_per_point_2k,
                                       static_cast<double>(place->bottom - place->top) / emu_per_point_2k}});
    }
  }
  return order;
}

}  // namespace pubserver
