/*
 * Turns token tables into ordinals of "#" marks, then uses those ordinals to write a page number
 * into laid-out text. Reading goes table by table to a list per story, which is then copied to
 * each shape that shows the story. Filling counts the "#" of the flow in the same order, so the
 * two halves meet on "the n-th #" and not on a character offset, which paragraphs and UTF-8 would
 * shift. The lists must stay sorted between the two.
 */
#include "text_fields.h"

#include <algorithm>
#include <optional>
#include <string>

#include "render/read/escher_2002/blocks.h"
#include "render/read/ole/byte_reader.h"
#include "chunks.h"

namespace pubserver {

namespace {

constexpr std::size_t table_header = 12;
constexpr uint8_t token_kind_block = 0x00;
constexpr uint32_t page_number_kind = 0;
// More tokens than this in one story are a damaged table's.
constexpr std::size_t most_tokens = 1u << 16;

// Each story's fields, by the story's id.
std::map<uint32_t, std::vector<std::size_t>> fields_by_story(const std::vector<unsigned char>& quill) {
  const ByteReader in(quill);
  const auto read = quill_text(in);
  if (!read) return {};
  const std::vector<QuillChunk>& chunks = read->chunks;
  if (std::none_of(chunks.begin(), chunks.end(), [](const QuillChunk& chunk) { return chunk.name == "TOKN"; })) return {};
  const std::vector<QuillStory>& stories = read->stories;
  std::map<uint32_t, std::vector<std::size_t>> out;
  for (const QuillChunk& table : chunks) {
    // The table's id is an index into the story list, while the result is keyed by the story's own
    // id.
    if (table.name != "TOKN" || table.id >= stories.size() || !in.has(table.offset, table.length)) continue;
    if (table.length < table_header) continue;
    const QuillStory& story = stories[table.id];
    const std::size_t end = table.offset + table.length;
    const std::size_t count = in.dword(table.offset);
    // Dividing the room left keeps a huge count from overflowing a product. A table of 32 bytes
    // has 20 after its header, room for 5 places, so at most 4 tokens.
    if (count > most_tokens || (table.length - table_header) / 4 < count + 1) continue;
    const std::size_t places = table.offset + table_header;
    std::size_t at = places + 4 * (count + 1);
    const auto unit = [&](std::size_t place) { return read->unit(in, story, place); };
    std::vector<std::size_t> fields;
    // A token with a bad length ends the walk, but the fields found before it are kept.
    for (std::size_t i = 0; i < count && at < end && end - at >= 4; ++i) {
      const uint32_t length = in.dword(at);
      if (length < 4 || length > end - at) break;
      const std::size_t place = in.dword(places + 4 * i);
      std::optional<uint32_t> kind;
      for (const Block& block : blocks(in, at + 4, at + length)) {
        if (block.id == token_kind_block && !block.nested) kind = block.value;
      }
      at += length;
      // A token with no kind block is skipped too, since an empty optional never equals 0.
      if (kind != page_number_kind || place >= story.length || unit(place) != u'#') continue;
      std::size_t marks_before = 0;
      // In "Page # of #" a token at unit 10 has one "#" before it, so it is stored as 1.
      for (std::size_t k = 0; k < place; ++k) marks_before += unit(k) == u'#' ? 1 : 0;
      fields.push_back(marks_before);
    }
    if (fields.empty()) continue;
    // Filling looks ordinals up by binary search, and tokens need not come in story order.
    std::sort(fields.begin(), fields.end());
    out[story.id] = std::move(fields);
  }
  return out;
}

std::map<uint32_t, std::vector<std::size_t>> fields_by_shape(
    const std::map<uint32_t, std::vector<std::size_t>>& stories,
    const std::map<uint32_t, std::vector<uint32_t>>& shapes_by_story) {
  std::map<uint32_t, std::vector<std::size_t>> out;
  for (const auto& [story, fields] : stories) {
    const auto shown = shapes_by_story.find(story);
    if (shown == shapes_by_story.end()) continue;
    for (const uint32_t shape : shown->second) out[shape] = fields;
  }
  return out;
}

}  // namespace

std::map<uint32_t, std::vector<std::size_t>> read_page_number_fields(const std::vector<unsigned char>& quill,
                                                                         const std::vector<unsigned char>& contents) {
  const auto stories = fields_by_story(quill);
  if (stories.empty()) return {};
  return fields_by_shape(stories, shapes_by_story(contents));
}

std::map<uint32_t, std::vector<std::size_t>> read_page_number_fields(
    const std::vector<unsigned char>& quill, const std::map<uint32_t, std::vector<uint32_t>>& shapes_by_story) {
  return fields_by_shape(fields_by_story(quill), shapes_by_story);
}

std::size_t fill_page_number_fields(TextFlow& flow, const std::vector<std::size_t>& fields, int number) {
  const std::string digits = std::to_string(number);
  std::size_t mark = 0;  // which "#" of the flow comes next
  std::size_t filled = 0;
  for (Paragraph& paragraph : flow.paragraphs) {
    for (TextRun& run : paragraph.runs) {
      for (std::size_t at = run.text.find('#'); at != std::string::npos; at = run.text.find('#', at)) {
        // The mark counts on through runs and paragraphs, and moves for a "#" that is left alone
        // as well.
        if (std::binary_search(fields.begin(), fields.end(), mark++)) {
          run.text.replace(at, 1, digits);
          // Steps over the digits just written: "#/#" with 12 becomes "12/#", and the search
          // resumes at byte 2.
          at += digits.size();
          ++filled;
        } else {
          ++at;
        }
      }
    }
  }
  return filled;
}

}  // namespace pubserver
