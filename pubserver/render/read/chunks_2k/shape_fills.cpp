#include "shape_fills.h"

#include "colour.h"

namespace pubserver {

namespace {

constexpr std::size_t max_shapes = 10000;

// Fields of a shape chunk.
constexpr std::size_t turn_at = 0x04;
constexpr std::size_t frame_at = 0x06;  // four signed EMU from the page's centre
constexpr std::size_t fill_colour_at = 0x20;
constexpr std::size_t fill_kind_at = 0x28;
constexpr unsigned char no_fill = 0;
constexpr unsigned char solid_fill = 2;
// Each side of an outline: its width byte, then its colour.
constexpr std::size_t first_line_at = 0x2a;
constexpr std::size_t other_sides_at[] = {0x35, 0x3b, 0x41};  // a rectangle's top, right, bottom
constexpr std::size_t line_colour_after = 1;
// Every plain rectangle of the documents holds this word at 0x31; the one that does not
// has 33-point sides, which its preview shows as a picture border, not a line.
constexpr std::size_t picture_border_at = 0x31;
constexpr uint16_t no_picture_border = 0xfffe;
// The documents show widths of 1 to 8 points; libmspub takes widths from 0x81 up for
// quarter points, which none of them shows.
constexpr unsigned char widest_line_known = 0x80;

// The document's palette: 8 colours from 0xA0 of its palette chunk. A palette colour is
// used as stored: its third byte, 0xE4 in a plain reference, holds a tint or shade otherwise,
// whose scale the documents do not show.
std::optional<std::vector<Rgb>> read_palette(const ContentsChunks& contents) {
  const ByteReader in(contents.bytes);
  std::optional<std::vector<Rgb>> palette;
  for (const ContentsChunk& chunk : contents.chunks) {
    if (chunk.type != palette_chunk) continue;
    // Which of two palettes a reference means is not known.
    if (palette) return std::nullopt;
    constexpr std::size_t colours_at = 0xa0;
    constexpr std::size_t colours = 8;
    if (chunk.end < chunk.offset + colours_at + 4 * colours) return std::nullopt;
    palette.emplace();
    for (std::size_t i = 0; i < colours; ++i) {
      const auto colour = colour_reference(in.dword(chunk.offset + colours_at + 4 * i));
      if (!colour) return std::nullopt;
      palette->push_back(*colour);
    }
  }
  return palette;
}

std::optional<Rgb> fill_colour(uint32_t reference, const std::optional<std::vector<Rgb>>& palette) {
  const uint32_t kind = reference >> 24;
  if (kind != 0xc0 && kind != 0xe0) return colour_reference(reference);
  constexpr uint32_t plain = 0xe4;
  if (((reference >> 16) & 0xff) != plain || !palette) return std::nullopt;
  const std::size_t index = reference & 0xffff;
  if (index >= palette->size()) return std::nullopt;
  return (*palette)[index];
}

std::optional<ShapeLine98> read_line(const ByteReader& in, std::size_t at,
                                     const std::optional<std::vector<Rgb>>& palette) {
  const unsigned char width = in.byte(at);
  if (width == 0) return ShapeLine98{};
  if (width > widest_line_known) return std::nullopt;
  const auto colour = fill_colour(in.dword(at + line_colour_after), palette);
  if (!colour) return std::nullopt;
  return ShapeLine98{static_cast<double>(width), *colour};
}

std::optional<std::vector<ShapeLine98>> read_outline(const ByteReader& in, const ContentsChunk& chunk,
                                                     const std::optional<std::vector<Rgb>>& palette) {
  const bool rectangle = chunk.type == rectangle_chunk;
  const std::size_t last_at = rectangle ? other_sides_at[2] : first_line_at;
  if (chunk.end < chunk.offset + last_at + line_colour_after + 4) return std::nullopt;
  if (rectangle && in.word(chunk.offset + picture_border_at) != no_picture_border) {
    // The border's pictures are not read: no line is closer to them than libmspub's 33-point
    // black sides.
    return std::vector<ShapeLine98>(4);
  }
  const auto first = read_line(in, chunk.offset + first_line_at, palette);
  if (!first) return std::nullopt;
  std::vector<ShapeLine98> sides{*first};
  if (!rectangle) return sides;
  for (const std::size_t at : other_sides_at) {
    const auto side = read_line(in, chunk.offset + at, palette);
    if (!side) return std::nullopt;
    sides.push_back(*side);
  }
  return sides;
}

}  // namespace

std::vector<ShapeFillOnPage> read_shape_fills(const ContentsChunks& contents) {
  if (contents.version != PublisherVersion::v98) return {};
  const ByteReader in(contents.bytes);
  const auto palette = read_palette(contents);
  std::vector<ShapeFillOnPage> fills;
  std::size_t tried = 0;
  for (const ContentsChunk& chunk : contents.chunks) {
    if (chunk.type != rectangle_chunk && chunk.type != oval_chunk) continue;
    if (++tried > max_shapes) break;
    if (chunk.end < chunk.offset + fill_kind_at + 1) continue;
    // A turned shape's outline is libmspub's to turn; its fill is left to it.
    if (in.word(chunk.offset + turn_at) != 0) continue;
    const unsigned char kind = in.byte(chunk.offset + fill_kind_at);
    ShapeFillOnPage read;
    read.fill_read = kind == no_fill || kind == solid_fill;
    if (kind == solid_fill) {
      read.fill = fill_colour(in.dword(chunk.offset + fill_colour_at), palette);
      read.fill_read = read.fill.has_value();
    }
    read.outline = read_outline(in, chunk, palette);
    if (!read.fill_read && !read.outline) continue;
    const auto place = object_place(contents, chunk, frame_at);
    if (!place) continue;
    read.chunk = place->chunk;
    read.page = place->page;
    read.behind = place->behind;
    read.order = place->order;
    read.oval = chunk.type == oval_chunk;
    read.frame = {static_cast<double>(place->left) / emu_per_point, static_cast<double>(place->top) / emu_per_point,
                  static_cast<double>(place->right - place->left) / emu_per_point,
                  static_cast<double>(place->bottom - place->top) / emu_per_point};
    fills.push_back(read);
  }
  return fills;
}

}  // namespace pubserver
