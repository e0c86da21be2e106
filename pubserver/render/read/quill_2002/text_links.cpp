/*
 * Pairs stretches of story text with addresses from the token tables, then finds those stretches
 * again in laid-out text. A table is read front to back in three parts, tokens, entries and
 * addresses, and each part starts where the one before it ended. Links are carried as their
 * letters, not as offsets, so placing them is a forward text search that relies on the links
 * keeping the order in which the table gave them.
 */
#include "text_links.h"

#include <algorithm>
#include <optional>

#include "chunks.h"
#include "common/unicode.h"
#include "render/read/escher_2002/blocks.h"
#include "render/read/ole/byte_reader.h"

namespace pubserver {

namespace {

constexpr std::size_t table_header = 12;
constexpr uint8_t token_kind_block = 0x00;
constexpr uint8_t token_length_block = 0x01;
constexpr uint8_t entry_block = 0x00;
constexpr uint32_t hyperlink_kind = 2240;
// Between an address table's count and its offsets.
constexpr std::size_t address_table_gap = 12;
// More tokens than this in one story are a damaged table's.
constexpr std::size_t most_tokens = 1u << 16;

// The address table at `at`, to `end`: each entry's address, or nothing where the table
// does not hold it whole.
std::vector<std::optional<std::string>> addresses(const ByteReader& in, std::size_t at, std::size_t end) {
  // The 20 bytes needed are the length, the count and the gap; the length itself is not used, as
  // `end` bounds the table.
  if (at > end || end - at < 8 + address_table_gap) return {};
  const std::size_t count = in.dword(at + 4);
  const std::size_t offsets = at + 8 + address_table_gap;
  if (count > most_tokens || (end - offsets) / 4 < count) return {};
  std::vector<std::optional<std::string>> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Offsets count from the start of the offset list, not from the table. A sum that wrapped
    // round would land below `offsets` and is refused.
    const std::size_t place = offsets + in.dword(offsets + 4 * i);
    if (place < offsets || place > end || end - place < 2) continue;
    const std::size_t units = in.word(place);
    // An address that runs past the end leaves its slot empty, so later entries keep their
    // indexes.
    if ((end - place - 2) / 2 < units) continue;
    std::u16string text;
    for (std::size_t k = 0; k < units; ++k) text.push_back(static_cast<char16_t>(in.word(place + 2 + 2 * k)));
    out[i] = tarvoke::utf8_from_utf16(text);
  }
  return out;
}

std::map<uint32_t, std::vector<StoryLink>> links_by_story(const std::vector<unsigned char>& quill) {
  const ByteReader in(quill);
  const auto read = quill_text(in);
  if (!read) return {};
  std::map<uint32_t, std::vector<StoryLink>> out;
  for (const QuillChunk& table : read->chunks) {
    if (table.name != "TOKN" || table.id >= read->stories.size() || !in.has(table.offset, table.length)) continue;
    if (table.length < table_header) continue;
    const QuillStory& story = read->stories[table.id];
    const std::size_t end = table.offset + table.length;
    const std::size_t count = in.dword(table.offset);
    if (count > most_tokens || (table.length - table_header) / 4 < count + 1) continue;
    const std::size_t places = table.offset + table_header;
    std::size_t at = places + 4 * (count + 1);
    // Holds only what the token itself says; values carried over from earlier tokens are filled in
    // once the whole table has been read.
    struct Token {
      std::size_t place = 0;
      std::optional<uint32_t> kind;
      std::optional<uint32_t> length;
    };
    std::vector<Token> tokens;
    // Each token's own blocks, then each token's entry.
    for (std::size_t i = 0; i < count && at < end && end - at >= 4; ++i) {
      const uint32_t length = in.dword(at);
      if (length < 4 || length > end - at) break;
      Token token;
      token.place = in.dword(places + 4 * i);
      for (const Block& block : blocks(in, at + 4, at + length)) {
        if (block.nested) continue;
        if (block.id == token_kind_block) token.kind = block.value;
        if (block.id == token_length_block) token.length = block.value;
      }
      tokens.push_back(token);
      at += length;
    }
    // The entries begin where the last token ends, so after a broken token their start is unknown
    // and the table is dropped.
    if (tokens.size() != count) continue;
    std::vector<std::optional<uint32_t>> entries;
    for (std::size_t i = 0; i < count && at < end && end - at >= 4; ++i) {
      const uint32_t length = in.dword(at);
      if (length < 4 || length > end - at) break;
      std::optional<uint32_t> entry;
      for (const Block& block : blocks(in, at + 4, at + length)) {
        if (block.id == entry_block && !block.nested) entry = block.value;
      }
      entries.push_back(entry);
      at += length;
    }
    // Likewise `at` marks the address table only once each token's entry has been passed.
    if (entries.size() != count) continue;
    const std::vector<std::optional<std::string>> uris = addresses(in, at, end);
    std::optional<uint32_t> kind;
    std::optional<uint32_t> length;
    std::vector<StoryLink> links;
    for (std::size_t i = 0; i < count; ++i) {
      // Carried over before any token is skipped, so one that is no link still hands on its kind
      // and length. After a token of kind 2240 and length 4, one with neither block is a link of 4
      // units as well, until another kind is named.
      if (tokens[i].kind) kind = tokens[i].kind;
      if (tokens[i].length) length = tokens[i].length;
      if (kind != hyperlink_kind || !length || !entries[i] || *entries[i] >= uris.size() || !uris[*entries[i]])
        continue;
      const std::size_t place = tokens[i].place;
      // Subtracting from the story's length cannot overflow, as the place is already known to be
      // inside. In a story of 10 units, a link at 7 may cover 3 units but not 4.
      if (place >= story.length || *length == 0 || *length > story.length - place) continue;
      std::u16string text;
      for (std::size_t k = place; k < place + *length; ++k) text.push_back(read->unit(in, story, k));
      links.push_back({tarvoke::utf8_from_utf16(text), *uris[*entries[i]]});
    }
    if (!links.empty()) out[story.id] = std::move(links);
  }
  return out;
}

}  // namespace

std::map<uint32_t, std::vector<StoryLink>> read_text_links(const std::vector<unsigned char>& quill,
                                                           const std::vector<unsigned char>& contents) {
  const auto stories = links_by_story(quill);
  // Without links there is no need to parse the Contents stream.
  if (stories.empty()) return {};
  std::map<uint32_t, std::vector<StoryLink>> out;
  const auto shapes = shapes_by_story(contents);
  for (const auto& [story, links] : stories) {
    const auto shown = shapes.find(story);
    if (shown == shapes.end()) continue;
    for (const uint32_t shape : shown->second) out[shape] = links;
  }
  return out;
}

std::size_t place_text_links(TextFlow& flow, const std::vector<StoryLink>& links) {
  std::size_t placed = 0;
  // Where the last placed link ended. In "here and here" two links on "here" take bytes 0 to 4 and
  // 9 to 13. A link that is not found leaves this alone, so the next one searches from the same
  // point.
  TextPosition from;
  for (const StoryLink& link : links) {
    if (link.text.empty()) continue;
    for (std::size_t p = from.paragraph; p < flow.paragraphs.size(); ++p) {
      // The runs are joined because a link may cross a change of style; its byte positions
      // therefore count from the paragraph's start, not from a run's.
      std::string text;
      for (const TextRun& run : flow.paragraphs[p].runs) text += run.text;
      // The saved byte holds only for the paragraph where the last link ended; later ones are
      // searched from their beginning.
      const std::size_t at = text.find(link.text, p == from.paragraph ? from.byte : 0);
      if (at == std::string::npos) continue;
      flow.links.push_back({{p, at}, {p, at + link.text.size()}, link.uri});
      from = {p, at + link.text.size()};
      ++placed;
      break;
    }
  }
  return placed;
}

}  // namespace pubserver
