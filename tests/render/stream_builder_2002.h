#pragma once
// Streams of Publisher 2002 and later, built piece by piece for the readers' tests: the blocks
// Contents chunks and text styles are made of, a "Contents" stream with its directory, and a
// text stream ("Quill/QuillSub/CONTENTS") with its chunk list, stories and character table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pubserver::testing {

using Bytes = std::vector<unsigned char>;

inline void put16(Bytes& out, std::size_t at, uint32_t value) {
  if (out.size() < at + 2) out.resize(at + 2);
  out[at] = static_cast<unsigned char>(value & 0xff);
  out[at + 1] = static_cast<unsigned char>((value >> 8) & 0xff);
}
inline void put32(Bytes& out, std::size_t at, uint32_t value) {
  put16(out, at, value & 0xffff);
  put16(out, at + 2, value >> 16);
}
inline void append32(Bytes& out, uint32_t value) { put32(out, out.size(), value); }
// Byte by byte: GCC 12's -Warray-bounds takes vector::insert of a range into a two-byte vector
// for an overflow in optimised builds.
inline void append(Bytes& out, const Bytes& more) {
  out.reserve(out.size() + more.size());
  for (const unsigned char byte : more) out.push_back(byte);
}

// A block of four bytes of data; `format` 0x20 and 0x22 both say four bytes.
inline Bytes block(uint8_t id, uint32_t value, uint8_t format = 0x22) {
  Bytes out{id, format};
  append32(out, value);
  return out;
}
// Blocks after a 32-bit length that counts itself: a chunk, a style, a nested block's data.
inline Bytes counted(const std::vector<Bytes>& blocks) {
  Bytes body;
  for (const Bytes& b : blocks) append(body, b);
  Bytes out;
  append32(out, static_cast<uint32_t>(body.size() + 4));
  append(out, body);
  return out;
}
// A block whose data is more blocks (already counted); `format` says which kind of nesting.
inline Bytes nested(uint8_t id, const Bytes& data, uint8_t format = 0x88) {
  Bytes out{id, format};
  append(out, data);
  return out;
}

// ---- the Contents stream --------------------------------------------------------------

struct ContentsChunk {
  uint32_t type;
  std::vector<Bytes> blocks;
};

// A Contents stream of the chunks given, in their order from 0x20 on, each named in the
// directory (which hangs off the trailer) by its place: chunk 0 first. The directory's type
// and offset fields are blocks of `field_format`.
inline Bytes contents_stream_of(const std::vector<ContentsChunk>& chunks, uint8_t field_format = 0x22) {
  Bytes out(0x20, 0);
  out[0] = 0xe8;
  out[1] = 0xac;
  out[2] = 0x2c;
  std::vector<std::pair<uint32_t, uint32_t>> directory;  // type, offset
  for (const ContentsChunk& chunk : chunks) {
    directory.emplace_back(chunk.type, static_cast<uint32_t>(out.size()));
    append(out, counted(chunk.blocks));
  }
  put32(out, 0x1a, static_cast<uint32_t>(out.size()));
  append32(out, 0);
  std::vector<Bytes> listed;
  for (const auto& [type, offset] : directory) {
    listed.push_back(nested(0, counted({block(0x2, type, field_format), block(0x4, offset, field_format)})));
  }
  append(out, nested(0, counted(listed), 0x90));
  return out;
}

// A Contents stream whose chunks 1, 2, ... are shapes (type 0x21) holding the blocks given;
// chunk 0 is an empty one of the same type.
inline Bytes contents_stream(const std::vector<std::vector<Bytes>>& shapes) {
  std::vector<ContentsChunk> chunks{{0x21, {}}};
  for (const std::vector<Bytes>& blocks : shapes) chunks.push_back({0x21, blocks});
  return contents_stream_of(chunks);
}

// ---- the text stream ------------------------------------------------------------------

struct TextChunk {
  const char* name;  // four letters
  uint16_t id;
  Bytes data;
};

// Where a text stream of `chunks` chunks puts the first of them: after its one chunk list.
constexpr std::size_t first_text_chunk(std::size_t chunks) { return 0x18 + 8 + 24 * chunks; }

// A text stream of the chunks given, listed at 0x18, their data after the list in their order.
inline Bytes text_stream(const std::vector<TextChunk>& chunks) {
  constexpr std::size_t list = 0x18;
  Bytes out(first_text_chunk(chunks.size()), 0);
  put16(out, list + 2, static_cast<uint32_t>(chunks.size()));
  put32(out, list + 4, 0xffffffff);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const std::size_t at = list + 8 + 24 * i;
    for (std::size_t letter = 0; letter < 4; ++letter)
      out[at + 2 + letter] = static_cast<unsigned char>(chunks[i].name[letter]);
    put16(out, at + 6, chunks[i].id);
    put32(out, at + 16, static_cast<uint32_t>(out.size()));
    put32(out, at + 20, static_cast<uint32_t>(chunks[i].data.size()));
    append(out, chunks[i].data);
  }
  return out;
}

// The "TEXT" chunk: the stories' text one after another, in UTF-16.
inline Bytes story_text(const std::vector<std::u16string>& stories) {
  Bytes out;
  for (const std::u16string& story : stories) {
    for (const char16_t unit : story) put16(out, out.size(), unit);
  }
  return out;
}
// The "STRS" chunk: a count, the size of an entry, then each story's length in UTF-16 units.
inline Bytes story_lengths(const std::vector<std::u16string>& stories) {
  Bytes out;
  append32(out, static_cast<uint32_t>(stories.size()));
  append32(out, 4);
  for (const std::u16string& story : stories) append32(out, static_cast<uint32_t>(story.size()));
  return out;
}
// The "SYID" chunk: a word, a count, then each story's id, in the stories' order.
inline Bytes story_ids(const std::vector<uint32_t>& ids) {
  Bytes out;
  append32(out, 0);
  append32(out, static_cast<uint32_t>(ids.size()));
  for (const uint32_t id : ids) append32(out, id);
  return out;
}

// The "FONT" chunk: a word, a count, 12 bytes and a word per font, then each font's name (its
// length in UTF-16 units, the units) and a word.
inline Bytes font_list(const std::vector<std::u16string>& names) {
  Bytes out;
  append32(out, 0);
  append32(out, static_cast<uint32_t>(names.size()));
  out.resize(out.size() + 12 + 4 * names.size(), 0);
  for (const std::u16string& name : names) {
    put16(out, out.size(), static_cast<uint32_t>(name.size()));
    for (const char16_t unit : name) put16(out, out.size(), unit);
    append32(out, 0);
  }
  return out;
}

// A character table ("FDPC"), or a paragraph table ("FDPP"), which is made alike: a count, the end of each run (an
// offset into the stream, the text counted from `text_at`), then where each run's style lies in the table, the styles
// after. Each run: how many UTF-16 units it covers, and its style (a counted list of blocks).
inline Bytes character_table(std::size_t text_at, const std::vector<std::pair<std::size_t, Bytes>>& runs) {
  Bytes table;
  put16(table, 0, static_cast<uint32_t>(runs.size()));
  put32(table, 2, 0);
  put16(table, 6, 0);
  std::size_t end = text_at;
  std::size_t place = 8 + 6 * runs.size();
  Bytes styles;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    end += 2 * runs[i].first;
    put32(table, 8 + 4 * i, static_cast<uint32_t>(end));
    put16(table, 8 + 4 * runs.size() + 2 * i, static_cast<uint32_t>(place + styles.size()));
    append(styles, runs[i].second);
  }
  append(table, styles);
  return table;
}

}  // namespace pubserver::testing
