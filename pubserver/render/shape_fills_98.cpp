#include "shape_fills_98.h"

#include "colour_2k.h"

namespace pubserver {

namespace {

constexpr std::size_t max_shapes = 10000;

// Publisher 98 and 2000 write the same version word; the size Publisher 98 gives in the
// stream's header (0x268; 2000 writes 0x2CD) is what tells them apart in every document
// of both we have.
bool is_publisher_98(const ContentsChunks2k& contents) {
  const ContentsBytes in(contents.bytes);
  return !contents.text_in_contents && !contents.publisher_2_0 && in.has(0x0c, 2) && in.word(0x0c) == 0x0268;
}

// Fields of a shape chunk.
constexpr std::size_t turn_at = 0x04;
constexpr std::size_t frame_at = 0x06;  // four signed EMU from the page's centre
constexpr std::size_t fill_colour_at = 0x20;
constexpr std::size_t fill_kind_at = 0x28;
constexpr unsigned char no_fill = 0;
constexpr unsigned char solid_fill = 2;

// The document's palette: 8 colours from 0xA0 of its palette chunk. A palette colour is
// used as stored: its third byte, 0xE4 in a plain reference, holds a tint or shade otherwise,
// whose scale the documents do not show.
std::optional<std::vector<Rgb>> read_palette(const ContentsChunks2k& contents) {
  const ContentsBytes in(contents.bytes);
  std::optional<std::vector<Rgb>> palette;
  for (const ContentsChunk& chunk : contents.chunks) {
    if (chunk.type != palette_chunk_2k) continue;
    // Which of two palettes a reference means is not known.
    if (palette) return std::nullopt;
    constexpr std::size_t colours_at = 0xa0;
    constexpr std::size_t colours = 8;
    if (chunk.end < chunk.offset + colours_at + 4 * colours) return std::nullopt;
    palette.emplace();
    for (std::size_t i = 0; i < colours; ++i) {
      const auto colour = colour_2k(in.dword(chunk.offset + colours_at + 4 * i));
      if (!colour) return std::nullopt;
      palette->push_back(*colour);
    }
  }
  return palette;
}

std::optional<Rgb> fill_colour(uint32_t reference, const std::optional<std::vector<Rgb>>& palette) {
  const uint32_t kind = reference >> 24;
  if (kind != 0xc0 && kind != 0xe0) return colour_2k(reference);
  constexpr uint32_t plain = 0xe4;
  if (((reference >> 16) & 0xff) != plain || !palette) return std::nullopt;
  const std::size_t index = reference & 0xffff;
  if (index >= palette->size()) return std::nullopt;
  return (*palette)[index];
}

}  // namespace

std::vector<ShapeFillOnPage> read_shape_fills_98(const ContentsChunks2k& contents) {
  if (!is_publisher_98(contents)) return {};
  const ContentsBytes in(contents.bytes);
  const auto palette = read_palette(contents);
  std::vector<ShapeFillOnPage> fills;
  std::size_t tried = 0;
  for (const ContentsChunk& chunk : contents.chunks) {
    if (chunk.type != rectangle_chunk_2k && chunk.type != oval_chunk_2k) continue;
    if (++tried > max_shapes) break;
    if (chunk.end < chunk.offset + fill_kind_at + 1) continue;
    // A turned shape's outline is libmspub's to turn; its fill is left to it.
    if (in.word(chunk.offset + turn_at) != 0) continue;
    const unsigned char kind = in.byte(chunk.offset + fill_kind_at);
    if (kind != no_fill && kind != solid_fill) continue;
    ShapeFillOnPage read;
    if (kind == solid_fill) {
      read.fill = fill_colour(in.dword(chunk.offset + fill_colour_at), palette);
      if (!read.fill) continue;
    }
    const auto place = object_place_2k(contents, chunk, frame_at);
    if (!place) continue;
    read.page_position = place->page_position;
    read.behind = place->behind;
    read.order = place->order;
    read.oval = chunk.type == oval_chunk_2k;
    read.frame = {static_cast<double>(place->left) / emu_per_point_2k, static_cast<double>(place->top) / emu_per_point_2k,
                  static_cast<double>(place->right - place->left) / emu_per_point_2k,
                  static_cast<double>(place->bottom - place->top) / emu_per_point_2k};
    fills.push_back(read);
  }
  return fills;
}

}  // namespace pubserver
