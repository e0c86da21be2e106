#include "latin_fonts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>

#include "chunks.h"
#include "render/read/escher_2002/blocks.h"
#include "render/read/ole/byte_reader.h"

namespace pubserver {

namespace {

constexpr uint8_t font_list_block = 0x24;
constexpr uint8_t entry_block = 0x88;
constexpr uint8_t whole_run_entry = 0x00;
constexpr uint8_t latin_entry = 0x01;
// An entry of a script that takes the font of the run as a whole.
constexpr uint32_t run_font = 0xffff;
// An id libmspub reads nothing from in a character style.
constexpr uint8_t unread_block = 0xff;

// Latin letters, their marks and the punctuation, spaces and signs Latin text is set with.
bool latin(uint16_t unit) {
  return unit < 0x0250 || (unit >= 0x1e00 && unit < 0x1f00) || (unit >= 0x2000 && unit < 0x20d0) || unit == 0xfffc;
}

// One entry of a font list: its script and its font, a 16-bit value at `value_at`.
struct FontEntry {
  uint8_t script = 0;
  std::size_t value_at = 0;
  uint32_t font = 0;
};

// A style's font list: where its id lies, and its entries as libmspub and Publisher read them.
struct FontList {
  std::size_t id_at = 0;
  std::vector<FontEntry> entries;
};

std::optional<FontList> font_list(const ByteReader& in, std::size_t style, std::size_t table_end) {
  if (style >= table_end || !in.has(style, 4)) return std::nullopt;
  const uint32_t length = in.dword(style);
  if (length < 4 || length > table_end - style) return std::nullopt;
  for (const Block& block : blocks(in, style + 4, style + length)) {
    if (block.id != font_list_block || !block.nested) continue;
    FontList list{block.data - 2, {}};
    for (const Block& entry : blocks(in, block.data + 4, block.end)) {
      if (entry.type != entry_block) continue;
      const auto value = block_at(in, entry.data + 4, entry.end);
      // Libmspub takes the first entry's first block, whatever its length: one of another
      // length is no font this can change.
      if (!value || value->end - value->data != 2) return std::nullopt;
      list.entries.push_back({entry.id, value->data, value->value});
    }
    if (list.entries.empty()) return std::nullopt;
    return list;
  }
  return std::nullopt;
}

const FontEntry* entry_for(const FontList& list, uint8_t script) {
  const auto found =
      std::find_if(list.entries.begin(), list.entries.end(), [&](const FontEntry& e) { return e.script == script; });
  return found == list.entries.end() ? nullptr : &*found;
}

// Sets the style's list for its Latin text; whether it changed anything.
bool give_latin_font(std::vector<unsigned char>& out, const FontList& list) {
  const FontEntry* latin_font = entry_for(list, latin_entry);
  if (!latin_font) {
    out[list.id_at] = unread_block;
    return true;
  }
  uint32_t font = latin_font->font;
  if (font == run_font) {
    const FontEntry* whole = entry_for(list, whole_run_entry);
    if (!whole) return false;
    font = whole->font;
  }
  const FontEntry& first = list.entries.front();
  if (font == run_font || font == first.font) return false;
  out[first.value_at] = static_cast<unsigned char>(font & 0xff);
  out[first.value_at + 1] = static_cast<unsigned char>(font >> 8);
  return true;
}

}  // namespace

std::optional<std::vector<unsigned char>> name_latin_fonts(const std::vector<unsigned char>& quill) {
  const ByteReader in(quill);
  const auto chunks = quill_chunks(in);
  if (!chunks) return std::nullopt;
  const QuillChunk* text = quill_chunk_named(*chunks, "TEXT");
  if (!text || !in.has(text->offset, text->length)) return std::nullopt;
  const std::size_t units = text->length / 2;
  // Whether every run of a style holds Latin text only, by the style's place. Runs follow one
  // another through the text as libmspub takes them: a run ends after the unit that reaches its
  // end offset.
  struct Use {
    bool latin = true;
    bool text = false;
    std::size_t table_end = 0;
  };
  std::map<std::size_t, Use> styles;
  std::size_t start = 0;
  for (const QuillCharacterRun& run : quill_character_runs(in, *chunks)) {
    const std::size_t past = run.end > text->offset ? (run.end - text->offset + 1) / 2 : 0;
    const std::size_t end = std::clamp(past, start, units);
    Use& use = styles[run.style];
    use.table_end = run.table_end;
    for (std::size_t unit = start; unit < end; ++unit) {
      use.text = true;
      if (!latin(in.word(text->offset + 2 * unit))) {
        use.latin = false;
        break;
      }
    }
    start = end;
  }
  std::vector<unsigned char> out;
  for (const auto& [style, use] : styles) {
    if (!use.latin || !use.text) continue;
    const auto list = font_list(in, style, use.table_end);
    if (!list) continue;
    if (out.empty()) out = quill;
    give_latin_font(out, *list);
  }
  if (out.empty() || out == quill) return std::nullopt;
  return out;
}

}  // namespace pubserver
