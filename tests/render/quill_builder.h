#pragma once
// A text stream of a Publisher 2002+ document ("Quill/QuillSub/CONTENTS") and the Contents
// stream beside it, built for the readers of what libmspub drops: named chunks after a chunk
// list at 0x18, stories, style tables whose runs end at offsets into the stream, and shapes
// that show the stories.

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

inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A block of four bytes of data, and one of two.
inline Bytes block(uint8_t id, uint32_t value) {
  Bytes out{id, 0x22};
  append32(out, value);
  return out;
}
inline Bytes short_block(uint8_t id, uint16_t value) {
  Bytes out{id, 0x1a};
  put16(out, 2, value);
  return out;
}

// Blocks after a 32-bit length that counts itself: a style, a nested block's data.
inline Bytes counted(const std::vector<Bytes>& blocks) {
  Bytes body;
  for (const Bytes& b : blocks) append(body, b);
  Bytes out;
  append32(out, static_cast<uint32_t>(body.size() + 4));
  append(out, body);
  return out;
}

// A block whose data is more blocks.
inline Bytes nested(uint8_t id, const std::vector<Bytes>& blocks) {
  Bytes out{id, 0x8a};
  append(out, counted(blocks));
  return out;
}

struct QuillStory {
  uint32_t id;
  std::u16string text;
};

// A style table ("FDPC", "FDPP"): each run covers `units` characters of the stories' text,
// one after another, with its style's bytes.
struct StyleRun {
  std::size_t units;
  Bytes style;
};

// The text stream: "TEXT", "STRS", "SYID", "FONT" (the fonts given) and one "FDPP" table of
// the runs given.
inline Bytes quill_stream(const std::vector<QuillStory>& stories, const std::vector<StyleRun>& paragraph_runs,
                          const std::vector<std::u16string>& fonts = {}) {
  const char* const names[] = {"TEXT", "STRS", "SYID", "FONT", "FDPP"};
  constexpr std::size_t count = 5;
  constexpr std::size_t list = 0x18, first_chunk = list + 8 + count * 24;
  Bytes out(first_chunk, 0);
  put16(out, list + 2, count);
  put32(out, list + 4, 0xffffffff);
  std::vector<Bytes> chunks(count);
  for (const QuillStory& story : stories) {
    for (const char16_t unit : story.text) put16(chunks[0], chunks[0].size(), unit);
  }
  append32(chunks[1], static_cast<uint32_t>(stories.size()));
  append32(chunks[1], 4);
  for (const QuillStory& story : stories) append32(chunks[1], static_cast<uint32_t>(story.text.size()));
  append32(chunks[2], 0);
  append32(chunks[2], static_cast<uint32_t>(stories.size()));
  for (const QuillStory& story : stories) append32(chunks[2], story.id);
  append32(chunks[3], 0);
  append32(chunks[3], static_cast<uint32_t>(fonts.size()));
  chunks[3].resize(chunks[3].size() + 12 + 4 * fonts.size());
  for (const std::u16string& font : fonts) {
    put16(chunks[3], chunks[3].size(), static_cast<uint32_t>(font.size()));
    for (const char16_t unit : font) put16(chunks[3], chunks[3].size(), unit);
    append32(chunks[3], 0);
  }
  // The table's run ends are offsets into the stream: the text comes first.
  Bytes& table = chunks[4];
  put16(table, 0, static_cast<uint32_t>(paragraph_runs.size()));
  put32(table, 2, 0);
  put16(table, 6, 0);
  std::size_t end = first_chunk;
  const std::size_t place = 8 + 6 * paragraph_runs.size();
  Bytes styles;
  for (std::size_t i = 0; i < paragraph_runs.size(); ++i) {
    end += 2 * paragraph_runs[i].units;
    put32(table, 8 + 4 * i, static_cast<uint32_t>(end));
    put16(table, 8 + 4 * paragraph_runs.size() + 2 * i, static_cast<uint32_t>(place + styles.size()));
    append(styles, paragraph_runs[i].style);
  }
  append(table, styles);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = list + 8 + 24 * i;
    for (std::size_t letter = 0; letter < 4; ++letter)
      out[at + 2 + letter] = static_cast<unsigned char>(names[i][letter]);
    put32(out, at + 16, static_cast<uint32_t>(out.size()));
    put32(out, at + 20, static_cast<uint32_t>(chunks[i].size()));
    append(out, chunks[i]);
  }
  return out;
}

// A 2002+ Contents stream whose chunks 0, 1, ... are shapes showing the stories given, each
// with the blocks given besides.
inline Bytes shapes_stream(const std::vector<std::pair<uint32_t, std::vector<Bytes>>>& shapes) {
  Bytes out(0x20, 0);
  out[0] = 0xe8;
  out[1] = 0xac;
  out[2] = 0x2c;
  std::vector<uint32_t> offsets;
  for (const auto& [story, blocks] : shapes) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    std::vector<Bytes> all = {block(0x27, story)};
    all.insert(all.end(), blocks.begin(), blocks.end());
    append(out, counted(all));
  }
  put32(out, 0x1a, static_cast<uint32_t>(out.size()));
  append32(out, 0);
  std::vector<Bytes> listed;
  for (const uint32_t offset : offsets) {
    Bytes entry{0, 0x88};
    append(entry, counted({block(0x2, 0x21), block(0x4, offset)}));
    listed.push_back(entry);
  }
  Bytes directory{0, 0x90};
  append(directory, counted(listed));
  append(out, directory);
  return out;
}

}  // namespace pubserver::testing
