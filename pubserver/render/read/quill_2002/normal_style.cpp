#include "normal_style.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>

#include "render/read/escher_2002/blocks.h"
#include "render/read/ole/byte_reader.h"
#include "chunks.h"

namespace pubserver {

namespace {

// A paragraph table: an entry count, 6 bytes, where each paragraph ends in the text (32 bits
// each), then where its style lies in the table (16 bits each).
constexpr std::size_t table_header = 8;
constexpr uint8_t named_style_block = 0x19;
constexpr uint8_t line_spacing_block = 0x34;
constexpr uint8_t two_byte_block = 0x1a;
constexpr uint16_t normal_style = 0;

void put16(std::vector<unsigned char>& out, std::size_t at, uint32_t value) {
  out[at] = static_cast<unsigned char>(value & 0xff);
  out[at + 1] = static_cast<unsigned char>((value >> 8) & 0xff);
}

void put32(std::vector<unsigned char>& out, std::size_t at, uint32_t value) {
  put16(out, at, value & 0xffff);
  put16(out, at + 2, value >> 16);
}

void append32(std::vector<unsigned char>& out, uint32_t value) {
  out.resize(out.size() + 4);
  put32(out, out.size() - 4, value);
}

// The stream's paragraph tables, as libmspub finds them; nothing when the chunk list runs
// off the stream.
std::optional<std::vector<QuillChunk>> paragraph_tables(const ByteReader& in) {
  auto chunks = quill_chunks(in);
  if (!chunks) return std::nullopt;
  std::vector<QuillChunk> tables;
  for (QuillChunk& chunk : *chunks) {
    if (chunk.name == "FDPP") tables.push_back(std::move(chunk));
  }
  return tables;
}

// The table rewritten so that each of its styles that names no style names the Normal one:
// such a style is copied to the table's end with the name added. Nothing when none needs it
// or the table does not hold together.
std::optional<std::vector<unsigned char>> with_normal_style(const ByteReader& in, const QuillChunk& table) {
  if (!in.has(table.offset, table.length) || table.length < table_header) return std::nullopt;
  const std::size_t count = in.word(table.offset);
  if ((table.length - table_header) / 6 < count) return std::nullopt;
  const std::size_t style_places = table.offset + table_header + 4 * count;
  std::vector<unsigned char> out(in.bytes().begin() + static_cast<std::ptrdiff_t>(table.offset),
                                 in.bytes().begin() + static_cast<std::ptrdiff_t>(table.offset + table.length));
  std::map<std::size_t, std::size_t> moved;  // a style's place in the table, old to new
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t place = in.word(style_places + 2 * i);
    if (place + 4 > table.length) return std::nullopt;
    const std::size_t style = table.offset + place;
    const uint32_t length = in.dword(style);
    if (length < 4 || length > table.length - place) return std::nullopt;
    const std::vector<Block> parts = blocks(in, style + 4, style + length);
    // A line spacing in a form libmspub does not read (neither in points nor in lines) keeps
    // the paragraph as libmspub sets it, single: the Normal style's spacing is further from
    // Publisher's there (a poster's body text set in such a form, at 1.07 of its size, went
    // from lines 1.16 apart to 1.45).
    const auto names_style_or_unread_spacing = [](const Block& block) {
      return block.id == named_style_block || (block.id == line_spacing_block && (block.value & 3) == 0);
    };
    if (std::any_of(parts.begin(), parts.end(), names_style_or_unread_spacing)) continue;
    auto found = moved.find(place);
    if (found == moved.end()) {
      // Only the blocks that were read whole are copied, so the added one starts where
      // libmspub will look for a block.
      const std::size_t whole = parts.empty() ? style + 4 : parts.back().end;
      const std::size_t new_place = out.size();
      // Libmspub finds a style by a 16-bit place.
      if (new_place + (whole - style) + 4 > 0xffff) return std::nullopt;
      append32(out, static_cast<uint32_t>(whole - style + 4));
      out.insert(out.end(), in.bytes().begin() + static_cast<std::ptrdiff_t>(style + 4),
                 in.bytes().begin() + static_cast<std::ptrdiff_t>(whole));
      out.push_back(named_style_block);
      out.push_back(two_byte_block);
      out.push_back(normal_style & 0xff);
      out.push_back(normal_style >> 8);
      found = moved.emplace(place, new_place).first;
    }
    put16(out, table_header + 4 * count + 2 * i, static_cast<uint32_t>(found->second));
  }
  if (moved.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::vector<unsigned char>> name_normal_style(const std::vector<unsigned char>& quill) {
  const ByteReader in(quill);
  const auto tables = paragraph_tables(in);
  if (!tables) return std::nullopt;
  std::vector<unsigned char> out;
  for (const QuillChunk& table : *tables) {
    auto rewritten = with_normal_style(in, table);
    if (!rewritten) continue;
    if (out.empty()) out = quill;
    if (out.size() > 0xffffffff - rewritten->size()) return std::nullopt;
    put32(out, table.at + quill_reference_offset, static_cast<uint32_t>(out.size()));
    put32(out, table.at + quill_reference_offset + 4, static_cast<uint32_t>(rewritten->size()));
    out.insert(out.end(), rewritten->begin(), rewritten->end());
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace pubserver
