#pragma once
// The chunk list of a Publisher 2002+ text stream ("Quill/QuillSub/CONTENTS"): from offset
// 0x18, lists of 24-byte references, each list naming the next, each reference a chunk's
// four-letter name, its offset and its length, in the order libmspub reads them.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "byte_reader.h"

namespace pubserver {

struct QuillChunk {
  std::string name;  // four letters: "TEXT", "FDPC", "PL  "...
  std::size_t at = 0;  // of the reference itself, for a copy that moves the chunk
  std::size_t offset = 0;
  std::size_t length = 0;
};

// Within a reference: the chunk's offset, then its length.
inline constexpr std::size_t quill_reference_offset = 16;

// The stream's chunks; nothing when a list runs off the stream. A list named twice ends the
// walk, as in libmspub.
std::optional<std::vector<QuillChunk>> quill_chunks(const ByteReader& in);

}  // namespace pubserver
