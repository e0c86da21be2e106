// The reader of an "Escher/EscherStm" stream: shapes, frames, fills and WordArt, then their
// placing.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "render/read/escher_2002/shapes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<unsigned char> bytes(data, data + size);
  const std::vector<pubserver::Rgb> palette = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}};
  auto shapes = pubserver::read_escher_shapes(bytes, palette);
  for (const auto& [shape, fill] : shapes.shaded_fills) (void)pubserver::shaded_fill(fill, palette);
  // The shapes spread over three pages.
  std::map<std::uint32_t, std::uint32_t> page_of_shape;
  for (std::size_t i = 0; i < shapes.top_level.size(); ++i) page_of_shape[shapes.top_level[i]] = static_cast<std::uint32_t>(i % 3);
  (void)pubserver::place_wordart(std::move(shapes), page_of_shape);
  return 0;
}
