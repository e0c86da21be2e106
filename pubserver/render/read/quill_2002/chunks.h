#pragma once
// The chunk list of a Publisher 2002+ text stream ("Quill/QuillSub/CONTENTS"): from offset
// 0x18, lists of 24-byte references, each list naming the next, each reference a chunk's
// four-letter name, its offset and its length, in the order libmspub reads them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "render/document/document.h"
#include "render/read/ole/byte_reader.h"

namespace pubserver {

struct QuillChunk {
  std::string name;  // four letters: "TEXT", "FDPC", "PL  "...
  std::size_t at = 0;  // of the reference itself, for a copy that moves the chunk
  std::size_t offset = 0;
  std::size_t length = 0;
  uint16_t id = 0;  // which one of its name it is: an "EOBJ" chunk's story, by its place
};

// Within a reference: the chunk's offset, then its length.
inline constexpr std::size_t quill_reference_offset = 16;

// The stream's chunks; nothing when a list runs off the stream. A list named twice ends the
// walk, as in libmspub.
std::optional<std::vector<QuillChunk>> quill_chunks(const ByteReader& in);

// The first chunk of that name, or nothing.
const QuillChunk* quill_chunk_named(const std::vector<QuillChunk>& chunks, const char* name);

// A story's place in the "TEXT" chunk, in UTF-16 units, and its id.
struct QuillStory {
  uint32_t id = 0;
  std::size_t start = 0;
  std::size_t length = 0;
};

// The stories in the order of the story list: their lengths from "STRS", their ids from
// "SYID". A story past the end of either chunk ends the list.
std::vector<QuillStory> quill_stories(const ByteReader& in, const QuillChunk& lengths, const QuillChunk& ids);

// A text stream's text and stories, read once for the readers of what each story holds: the
// chunk list, the "TEXT" chunk (inside the stream) and the stories of "STRS" and "SYID", the
// list ending before the first story that runs past the text (so does every later one).
struct QuillText {
  std::vector<QuillChunk> chunks;
  QuillChunk text;
  std::vector<QuillStory> stories;

  // The story's UTF-16 unit at `place`, below its length.
  char16_t unit(const ByteReader& in, const QuillStory& story, std::size_t place) const {
    return static_cast<char16_t>(in.word(text.offset + 2 * (story.start + place)));
  }
  std::u16string units(const ByteReader& in, const QuillStory& story) const;
};

// Nothing when the stream's chunk list runs off it, or it lacks the text, its stories' lengths
// or their ids, or the text runs off the stream.
std::optional<QuillText> quill_text(const ByteReader& in);

// A run of characters of one style: where it ends in the stream and where its style lies
// (a 32-bit length that counts itself, then blocks, ending by `table_end`), from the "FDPC"
// tables in the order libmspub reads them. A table that claims more entries than it holds is
// passed by.
struct QuillCharacterRun {
  std::size_t end = 0;
  std::size_t style = 0;
  std::size_t table_end = 0;
};
std::vector<QuillCharacterRun> quill_character_runs(const ByteReader& in, const std::vector<QuillChunk>& chunks);

// A run of paragraphs of one style, read alike from the "FDPP" tables.
std::vector<QuillCharacterRun> quill_paragraph_runs(const ByteReader& in, const std::vector<QuillChunk>& chunks);

// The fonts the styles name, in their order, from the "FONT" chunk: a count after 4 bytes, 12
// bytes and a 32-bit word each, then each name (a 16-bit length in UTF-16 units, the units)
// and 4 bytes. Cleaned UTF-8; the list stops at a name that runs off the chunk.
std::vector<std::string> quill_font_names(const ByteReader& in, const QuillChunk& chunk);

// The Contents chunks of a 2002+ document that show each story (their block 0x27), by the
// story's id.
std::map<uint32_t, std::vector<uint32_t>> shapes_by_story(const std::vector<unsigned char>& contents);

// Each Contents chunk of a 2002+ document that shows a story, by its id (the id Escher shapes
// are named by): the story (block 0x27) and the shape's place in the story's chain of linked
// boxes (block 0x28: 1, 2, ... for the boxes after the first, which names none).
std::map<uint32_t, StoryPlace> read_story_places(const std::vector<unsigned char>& contents);

}  // namespace pubserver
