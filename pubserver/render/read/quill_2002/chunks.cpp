/*
 * Finds the parts of a text stream and ties its stories to the shapes that show them. The chunk
 * list comes first: quill_text picks the text and story tables out of it, and the style runs and
 * font names are read from the same list. Chunk offsets count from the start of the stream, and a
 * chunk's range is checked against the stream before its contents are read. The last two functions
 * read the Contents stream instead, one mapping shapes to stories, the other stories to shapes.
 */
#include "chunks.h"

#include <algorithm>
#include <set>

#include "common/unicode.h"
#include "render/read/escher_2002/blocks.h"
#include "render/read/escher_2002/contents_directory.h"
#include "render/read/library_parse/text_cleanup.h"

namespace pubserver {

namespace {

constexpr std::size_t first_chunk_list = 0x18;
constexpr std::size_t chunk_list_header = 8;
constexpr std::size_t chunk_reference_size = 24;
constexpr std::size_t name_offset = 2;  // within a reference
constexpr std::size_t id_offset = 6;
constexpr uint8_t shape_text_block = 0x27;  // in a Contents chunk: the story it shows
constexpr std::size_t most_chunk_lists = 4096;
constexpr std::size_t most_fonts = 4096;
constexpr std::size_t longest_font_name = 256;  // UTF-16 units

// The runs of the style tables named `name` ("FDPC", "FDPP"): an entry count, 6 bytes, where
// each run ends (32 bits each), then where its style lies in the table (16 bits each).
std::vector<QuillCharacterRun> style_runs(const ByteReader& in, const std::vector<QuillChunk>& chunks, const char* name) {
  constexpr std::size_t table_header = 8;
  std::vector<QuillCharacterRun> runs;
  for (const QuillChunk& chunk : chunks) {
    if (chunk.name != name || !in.has(chunk.offset, chunk.length) || chunk.length < table_header) continue;
    const std::size_t end = chunk.offset + chunk.length;
    const std::size_t count = in.word(chunk.offset);
    // Dividing keeps a damaged count from passing: a chunk of 26 bytes has room for (26 - 8) / 6 =
    // 3 entries, so a count of 4 skips the table.
    if ((chunk.length - table_header) / 6 < count) continue;
    const std::size_t ends = chunk.offset + table_header;
    const std::size_t places = ends + 4 * count;
    for (std::size_t i = 0; i < count; ++i) {
      // The end is kept as stored, but the style's place counts from the chunk, so the chunk's
      // offset is added. With two entries, the ends lie at 8 and 12 in the chunk and the places at
      // 16 and 18.
      runs.push_back({in.dword(ends + 4 * i), chunk.offset + in.word(places + 2 * i), end});
    }
  }
  return runs;
}

}  // namespace

std::optional<std::vector<QuillChunk>> quill_chunks(const ByteReader& in) {
  std::vector<QuillChunk> chunks;
  std::set<std::size_t> seen;
  for (std::size_t list = first_chunk_list; list != 0xffffffff;) {
    // A repeated list or too many of them ends the walk with the chunks found so far; without
    // this, a list naming itself would loop for ever.
    if (!seen.insert(list).second || seen.size() > most_chunk_lists) break;
    if (!in.has(list, chunk_list_header)) return std::nullopt;
    const std::size_t count = in.word(list + 2);
    const std::size_t next = in.dword(list + 4);
    // Covers all the references at once, so the loop below reads them without checks of its own.
    if (!in.has(list + chunk_list_header, count * chunk_reference_size)) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = list + chunk_list_header + i * chunk_reference_size;
      QuillChunk chunk;
      for (std::size_t letter = 0; letter < 4; ++letter) chunk.name += static_cast<char>(in.byte(at + name_offset + letter));
      chunk.at = at;
      chunk.offset = in.dword(at + quill_reference_offset);
      chunk.length = in.dword(at + quill_reference_offset + 4);
      chunk.id = in.word(at + id_offset);
      chunks.push_back(std::move(chunk));
    }
    list = next;
  }
  return chunks;
}

// The pointer leads into `chunks` and lasts only as long as that vector is left unchanged.
const QuillChunk* quill_chunk_named(const std::vector<QuillChunk>& chunks, const char* name) {
  const auto found = std::find_if(chunks.begin(), chunks.end(), [&](const QuillChunk& c) { return c.name == name; });
  return found == chunks.end() ? nullptr : &*found;
}

std::vector<QuillStory> quill_stories(const ByteReader& in, const QuillChunk& lengths, const QuillChunk& ids) {
  std::vector<QuillStory> found;
  if (!in.has(lengths.offset, lengths.length) || !in.has(ids.offset, ids.length) || lengths.length < 8 || ids.length < 8) {
    return found;
  }
  const std::size_t lengths_end = lengths.offset + lengths.length;
  // The word at 4 counts from its own position: a value of 8 puts the first length 12 bytes into
  // the chunk.
  const std::size_t first_length = lengths.offset + 4 + std::size_t{in.dword(lengths.offset + 4)};
  // The two counts sit at different offsets, 0 and 4; the smaller is taken so that each story has
  // both a length and an id.
  const std::size_t count = std::min<std::size_t>(in.dword(lengths.offset), in.dword(ids.offset + 4));
  std::size_t start = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t length_at = first_length + 4 * j;
    const std::size_t id_at = ids.offset + 8 + 4 * j;
    if (length_at < first_length || length_at + 4 > lengths_end || id_at + 4 > ids.offset + ids.length) break;
    const std::size_t length = in.dword(length_at);
    found.push_back({in.dword(id_at), start, length});
    // Starts are not stored but summed, so no story may be skipped: lengths 5, 3 and 4 give starts
    // 0, 5 and 8.
    start += length;
  }
  return found;
}

std::optional<QuillText> quill_text(const ByteReader& in) {
  auto chunks = quill_chunks(in);
  if (!chunks) return std::nullopt;
  const QuillChunk* text = quill_chunk_named(*chunks, "TEXT");
  const QuillChunk* lengths = quill_chunk_named(*chunks, "STRS");
  const QuillChunk* ids = quill_chunk_named(*chunks, "SYID");
  if (!text || !lengths || !ids || !in.has(text->offset, text->length)) return std::nullopt;
  // The text chunk is copied, so the result holds no pointer into its own chunk list and can
  // itself be copied or moved.
  QuillText read{{}, *text, quill_stories(in, *lengths, *ids)};
  const std::size_t text_units = text->length / 2;
  const auto past_text = std::find_if(read.stories.begin(), read.stories.end(), [&](const QuillStory& story) {
    // The start is tested first so that the subtraction cannot wrap. In a text of 10 units, a
    // story at 8 of length 3 fails, as 3 > 2.
    return story.start > text_units || story.length > text_units - story.start;
  });
  read.stories.erase(past_text, read.stories.end());
  read.chunks = std::move(*chunks);
  return read;
}

// Relies on quill_text having dropped the stories that overrun the text; the range is not tested
// again here.
std::u16string QuillText::units(const ByteReader& in, const QuillStory& story) const {
  std::u16string out;
  out.reserve(story.length);
  for (std::size_t place = 0; place < story.length; ++place) out.push_back(unit(in, story, place));
  return out;
}

std::vector<QuillCharacterRun> quill_character_runs(const ByteReader& in, const std::vector<QuillChunk>& chunks) {
  return style_runs(in, chunks, "FDPC");
}

std::vector<QuillCharacterRun> quill_paragraph_runs(const ByteReader& in, const std::vector<QuillChunk>& chunks) {
  return style_runs(in, chunks, "FDPP");
}

std::vector<std::string> quill_font_names(const ByteReader& in, const QuillChunk& chunk) {
  std::vector<std::string> names;
  if (!in.has(chunk.offset, chunk.length) || chunk.length < 8) return names;
  const std::size_t end = chunk.offset + chunk.length;
  const std::size_t count = std::min<std::size_t>(in.dword(chunk.offset + 4), most_fonts);
  // Skips the header, 12 bytes and one word per font: with 3 fonts the first name starts 32 bytes
  // into the chunk.
  std::size_t at = chunk.offset + 8 + 12 + 4 * count;
  for (std::size_t i = 0; i < count && at < end && end - at >= 2; ++i) {
    const std::size_t units = in.word(at);
    at += 2;
    if (units > longest_font_name || (end - at) / 2 < units) break;
    std::u16string name;
    for (std::size_t u = 0; u < units; ++u) name.push_back(static_cast<char16_t>(in.word(at + 2 * u)));
    // Even an empty name is added, since styles refer to a font by its position in this list.
    names.push_back(clean_text(tarvoke::utf8_from_utf16(name)));
    // Four more bytes follow the letters, so a name of 5 units takes 16 bytes in all. This may
    // step past the end, which the loop's condition tests before it subtracts.
    at += 2 * units + 4;
  }
  return names;
}

std::map<uint32_t, StoryPlace> read_story_places(const std::vector<unsigned char>& contents) {
  constexpr uint8_t chain_place_block = 0x28;
  const ByteReader in(contents);
  std::map<uint32_t, StoryPlace> places;
  for (const auto& [id, chunk] : read_contents_directory(in)) {
    std::optional<uint32_t> story;
    uint32_t box = 0;
    // A chunk whose blocks cannot be read counts as having none, and the others are still read.
    for (const Block& block : chunk_blocks(in, chunk.offset).value_or(std::vector<Block>{})) {
      if (block.nested) continue;
      if (block.id == shape_text_block) story = block.value;
      if (block.id == chain_place_block) box = block.value;
    }
    // The box stays 0 when the chunk names no place in a chain, which marks the story's first box.
    if (story) places.emplace(id, StoryPlace{*story, box});
  }
  return places;
}

std::map<uint32_t, std::vector<uint32_t>> shapes_by_story(const std::vector<unsigned char>& contents) {
  const ByteReader in(contents);
  std::map<uint32_t, std::vector<uint32_t>> shapes;
  for (const auto& [id, chunk] : read_contents_directory(in)) {
    for (const Block& block : chunk_blocks(in, chunk.offset).value_or(std::vector<Block>{})) {
      // Linked boxes share a story, so one story can gather several shapes, in the order the
      // directory gives them.
      if (block.id == shape_text_block && !block.nested) shapes[block.value].push_back(id);
    }
  }
  return shapes;
}

}  // namespace pubserver
