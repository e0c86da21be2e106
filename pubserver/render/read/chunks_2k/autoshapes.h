#pragma once
// The autoshapes of Publisher 3.0 and 97 documents. libmspub reads those versions with a
// reader of their own, but looks for an autoshape's kind (which of the gallery's shapes it is)
// and its flips where Publisher 98 and 2000 keep them, at bytes 0x31 and 0x33 of the chunk.
// Publisher 3.0 and 97 keep them 8 bytes earlier, at 0x29 and 0x2b; what libmspub finds in
// their place is other data, so every autoshape was drawn as the kind that data happens to
// name (most often a bent arrow), some flipped.

#include <cstdint>
#include <optional>
#include <vector>

#include "contents_chunks.h"

namespace pubserver {

// Copies each autoshape's kind and flips in `contents` to where libmspub reads them, in
// `out`, a copy of its bytes; false when no autoshape chunk is long enough to hold both places.
bool put_autoshapes_where_libmspub_reads_them(const ContentsChunks& contents, std::vector<unsigned char>& out);

// Which of the gallery's shapes an autoshape chunk is, by these versions' own numbers (12 a
// diamond, 15 a bent arrow), from where its version keeps it; nothing for another chunk or
// one too short to hold it.
std::optional<uint16_t> autoshape_kind(const ContentsChunks& contents, const ContentsChunk& chunk);

}  // namespace pubserver
