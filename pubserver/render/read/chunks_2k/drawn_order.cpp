#include "drawn_order.h"

#include "autoshapes.h"

namespace pubserver {

namespace {

// Groups nest a few levels in real documents; a deeper tree is a damaged one.
constexpr int max_nesting = 32;

// The objects among `indexes` (into the chunk table) that libmspub draws, each with its frame,
// a group with its members.
std::vector<TopLevelShape> drawn_objects(const ContentsChunks& contents, const std::vector<std::size_t>& indexes,
                                         double origin_emu, int depth) {
  constexpr std::size_t frame_at = 6;  // four signed EMU: left, top, right, bottom
  std::vector<TopLevelShape> objects;
  for (const std::size_t index : indexes) {
    const ContentsChunk& chunk = contents.chunks[index];
    if (!ContentsChunks::is_drawn_by_libmspub(chunk.type)) continue;
    const auto place = object_place(contents, chunk, frame_at);
    if (!place) continue;
    TopLevelShape object{chunk.id, Box{(static_cast<double>(place->left) - origin_emu) / emu_per_point,
                                       (static_cast<double>(place->top) - origin_emu) / emu_per_point,
                                       static_cast<double>(place->right - place->left) / emu_per_point,
                                       static_cast<double>(place->bottom - place->top) / emu_per_point}};
    object.order = place->order;
    object.shape_type = autoshape_kind(contents, chunk);
    const auto members = contents.members.find(chunk.id);
    if (chunk.type == group_chunk && members != contents.members.end() && depth < max_nesting) {
      object.members = drawn_objects(contents, members->second, origin_emu, depth + 1);
    }
    objects.push_back(std::move(object));
  }
  return objects;
}

}  // namespace

ShapesByPage drawn_order(const ContentsChunks& contents) {
  if (contents.publisher_2_0()) return {};
  // Publisher 3.0 to 97 count them from a point above and left of the page's centre (as the
  // tables' reader does), 98 and 2000 from the centre itself (as the fills' reader does).
  const double origin_emu = contents.version == PublisherVersion::v3_0_to_97 ? coordinate_origin_emu(contents) : 0;
  ShapesByPage order;
  for (const uint16_t page : contents.handed_over) {
    const auto members = contents.members.find(page);
    if (members == contents.members.end()) continue;
    order[page] = drawn_objects(contents, members->second, origin_emu, 0);
  }
  return order;
}

}  // namespace pubserver
