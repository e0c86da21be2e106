#include "text_outline.h"

#include <algorithm>
#include <optional>

#include "render/read/escher_2002/blocks.h"
#include "render/read/ole/byte_reader.h"
#include "common/unicode.h"
#include "render/read/escher_2002/contents_directory.h"
#include "chunks.h"

namespace pubserver {

namespace {

constexpr uint8_t text_outline_block = 0x59;
// Within it: the outline's colour (an index into the colour list) and its width in EMU.
constexpr uint8_t outline_colour_field = 0x01;
constexpr uint8_t outline_width_field = 0x07;

constexpr double emus_per_point = 12700;
// Wider outlines would bury the letters; a damaged value is not drawn a page wide.
constexpr double widest_outline_points = 20;

bool inside(const ByteReader& in, const QuillChunk& chunk) { return in.has(chunk.offset, chunk.length); }

// The colour list of the text's styles ("PL  "): a count, 8 bytes, then an entry of blocks
// each, whose block 1 is the colour, as libmspub reads it.
std::vector<uint32_t> colour_list(const ByteReader& in, const QuillChunk& chunk) {
  std::vector<uint32_t> colours;
  if (!inside(in, chunk) || chunk.length < 12) return colours;
  const std::size_t end = chunk.offset + chunk.length;
  const std::size_t count = in.dword(chunk.offset);
  std::size_t at = chunk.offset + 12;
  for (std::size_t i = 0; i < count && at + 4 <= end; ++i) {
    const uint32_t length = in.dword(at);
    if (length < 4 || length > end - at) break;
    std::optional<uint32_t> colour;
    for (const Block& block : blocks(in, at + 4, at + length)) {
      if (block.id == 0x01) colour = block.value;
    }
    colours.push_back(colour.value_or(0));
    at += length;
  }
  return colours;
}

// The outline a character style names, if it names one: its colour as an index into the
// colour list, and its width.
struct OutlineField {
  uint32_t colour = 0;
  double width = 0;
};
std::optional<OutlineField> outline_of(const ByteReader& in, std::size_t style, std::size_t end) {
  if (end - style < 4) return std::nullopt;
  const uint32_t length = in.dword(style);
  if (length < 4 || length > end - style) return std::nullopt;
  for (const Block& block : blocks(in, style + 4, style + length)) {
    if (block.id != text_outline_block || !block.nested) continue;
    std::optional<uint32_t> colour;
    std::optional<uint32_t> width;
    for (const Block& field : blocks(in, block.data + 4, block.end)) {
      if (field.id == outline_colour_field) colour = field.value;
      if (field.id == outline_width_field) width = field.value;
    }
    if (!colour || !width || *width == 0) return std::nullopt;
    return OutlineField{*colour, std::min(*width / emus_per_point, widest_outline_points)};
  }
  return std::nullopt;
}

struct CharacterRun {
  std::size_t end = 0;  // offset in the stream
  std::optional<OutlineField> outline;
};

// Every character table's runs, in the order libmspub reads them.
std::vector<CharacterRun> character_runs(const ByteReader& in, const std::vector<QuillChunk>& chunks) {
  std::vector<CharacterRun> runs;
  for (const QuillCharacterRun& run : quill_character_runs(in, chunks)) {
    runs.push_back({run.end, run.style < run.table_end ? outline_of(in, run.style, run.table_end) : std::nullopt});
  }
  return runs;
}

}  // namespace

std::map<uint32_t, StoryLetterOutlines> read_letter_outlines(const std::vector<unsigned char>& quill,
                                                                  const std::vector<unsigned char>& contents) {
  const ByteReader in(quill);
  const auto read = quill_text(in);
  if (!read) return {};
  const QuillChunk* colours = quill_chunk_named(read->chunks, "PL  ");
  if (!colours) return {};
  const QuillChunk& text = read->text;
  const std::vector<CharacterRun> runs = character_runs(in, read->chunks);
  if (std::none_of(runs.begin(), runs.end(), [](const CharacterRun& run) { return run.outline.has_value(); })) return {};

  const std::vector<uint32_t> colour_entries = colour_list(in, *colours);
  const std::vector<Rgb> document_palette = palette(contents);
  const std::map<uint32_t, std::vector<uint32_t>> shapes = shapes_by_story(contents);
  const std::size_t text_units = text.length / 2;
  std::map<uint32_t, StoryLetterOutlines> out;
  for (const QuillStory& story : read->stories) {
    const auto shown = shapes.find(story.id);
    if (shown == shapes.end()) continue;
    StoryLetterOutlines letters;
    // Runs end at offsets into the stream; the first starts where the text does.
    std::size_t run_start = 0;
    for (const CharacterRun& run : runs) {
      if (run.end < text.offset) continue;
      const std::size_t run_end = std::min((run.end - text.offset) / 2, text_units);
      const std::size_t from = std::max(run_start, story.start);
      const std::size_t to = std::min(run_end, story.start + story.length);
      if (run.outline && run.outline->colour < colour_entries.size() && from < to) {
        const LetterOutline outline{palette_colour(colour_entries[run.outline->colour], document_palette),
                                    run.outline->width};
        letters.runs.push_back({from - story.start, to - story.start, outline});
      }
      run_start = std::max(run_start, run_end);
    }
    if (letters.runs.empty()) continue;
    letters.text = read->units(in, story);
    for (const uint32_t shape : shown->second) out[shape] = letters;
  }
  return out;
}

namespace {

// The letters compared between the story and the text libmspub hands over for it: libmspub
// and the painter turn breaks, spaces and tabs into paragraphs, line breaks and layout, and
// drop control characters and object stand-ins.
bool compared(char32_t c) {
  if (c <= 0x20 || (c >= 0x7f && c <= 0xa0)) return false;
  return c != 0x2028 && c != 0x2029 && c != 0xfffc && c != 0xfeff;
}

// A letter of a flow: where it lies.
struct FlowLetter {
  char32_t c = 0;
  std::size_t paragraph = 0, run = 0, byte = 0, length = 0;
};

}  // namespace

bool apply_letter_outlines(TextFlow& flow, const StoryLetterOutlines& story) {
  // The story's letters, each with the unit it starts at.
  std::vector<std::pair<char32_t, std::size_t>> told;
  const std::u16string& units = story.text;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    const std::size_t start = i;
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < units.size() && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff) {
      c = 0x10000 + ((c - 0xd800) << 10) + (units[++i] - 0xdc00);
    }
    if (compared(c)) told.emplace_back(c, start);
  }
  std::vector<FlowLetter> drawn;
  for (std::size_t p = 0; p < flow.paragraphs.size(); ++p) {
    const std::vector<TextRun>& runs = flow.paragraphs[p].runs;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const std::string& text = runs[r].text;
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = tarvoke::decode_utf8(text, at);
        if (compared(c)) drawn.push_back({c, p, r, start, at - start});
      }
    }
  }
  if (told.size() != drawn.size()) return false;
  for (std::size_t i = 0; i < told.size(); ++i) {
    if (told[i].first != drawn[i].c) return false;
  }

  // Each run's stretches of outlined bytes.
  struct Stretch {
    std::size_t from = 0, to = 0;
    LetterOutline outline;
  };
  std::map<std::pair<std::size_t, std::size_t>, std::vector<Stretch>> stretches;
  for (const OutlinedLetters& letters : story.runs) {
    const auto first = std::find_if(told.begin(), told.end(), [&](const auto& t) { return t.second >= letters.start; });
    auto last = std::find_if(first, told.end(), [&](const auto& t) { return t.second >= letters.end; });
    if (first == last) continue;
    const FlowLetter& from = drawn[static_cast<std::size_t>(first - told.begin())];
    const FlowLetter& to = drawn[static_cast<std::size_t>(last - told.begin()) - 1];
    for (std::size_t p = from.paragraph; p <= to.paragraph; ++p) {
      const std::vector<TextRun>& runs = flow.paragraphs[p].runs;
      const std::size_t first_run = p == from.paragraph ? from.run : 0;
      const std::size_t last_run = p == to.paragraph ? to.run : runs.size() - 1;
      for (std::size_t r = first_run; r <= last_run && r < runs.size(); ++r) {
        const std::size_t begin = p == from.paragraph && r == from.run ? from.byte : 0;
        const std::size_t end = p == to.paragraph && r == to.run ? to.byte + to.length : runs[r].text.size();
        if (begin < end) stretches[{p, r}].push_back({begin, end, letters.outline});
      }
    }
  }
  // Runs cut where the outlines begin and end, from the last so that earlier places hold.
  for (auto entry = stretches.rbegin(); entry != stretches.rend(); ++entry) {
    auto& [place, list] = *entry;
    std::vector<TextRun>& runs = flow.paragraphs[place.first].runs;
    const TextRun whole = runs[place.second];
    std::sort(list.begin(), list.end(), [](const Stretch& a, const Stretch& b) { return a.from < b.from; });
    std::vector<TextRun> pieces;
    std::size_t at = 0;
    for (const Stretch& stretch : list) {
      if (stretch.from < at) continue;
      if (stretch.from > at) pieces.push_back({whole.style, whole.text.substr(at, stretch.from - at)});
      TextRun outlined{whole.style, whole.text.substr(stretch.from, stretch.to - stretch.from)};
      outlined.style.letter_outline = stretch.outline;
      pieces.push_back(std::move(outlined));
      at = stretch.to;
    }
    if (at < whole.text.size()) pieces.push_back({whole.style, whole.text.substr(at)});
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(place.second));
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(place.second), pieces.begin(), pieces.end());
  }
  return true;
}

}  // namespace pubserver
