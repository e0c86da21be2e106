// Page-number fields, read from hand-made text and Contents streams (which "#" of a story is
// a page number, by the token that stands on it) and filled in with the page's number.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/read/quill_2002/text_fields.h"

namespace pubserver {
namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& out, std::size_t at, uint32_t value) {
  if (out.size() < at + 2) out.resize(at + 2);
  out[at] = static_cast<unsigned char>(value & 0xff);
  out[at + 1] = static_cast<unsigned char>((value >> 8) & 0xff);
}
void put32(Bytes& out, std::size_t at, uint32_t value) {
  put16(out, at, value & 0xffff);
  put16(out, at + 2, value >> 16);
}
void append32(Bytes& out, uint32_t value) { put32(out, out.size(), value); }
// Byte by byte: GCC 12's -Warray-bounds takes vector::insert of a range into a two-byte vector
// for an overflow in optimised builds.
void append(Bytes& out, const Bytes& more) {
  out.reserve(out.size() + more.size());
  for (const unsigned char byte : more) out.push_back(byte);
}

Bytes block(uint8_t id, uint32_t value) {
  Bytes out{id, 0x22};
  append32(out, value);
  return out;
}
// Blocks after a 32-bit length that counts itself.
Bytes counted(const std::vector<Bytes>& blocks) {
  Bytes body;
  for (const Bytes& b : blocks) append(body, b);
  Bytes out;
  append32(out, static_cast<uint32_t>(body.size() + 4));
  append(out, body);
  return out;
}
Bytes nested(uint8_t id, const Bytes& data) {
  Bytes out;
  out.push_back(id);
  out.push_back(0x88);
  append(out, data);
  return out;
}

struct Chunk {
  const char* name;
  uint16_t id;
  Bytes data;
};

// A text stream of the chunks given, listed at 0x18, in their order.
Bytes text_stream(const std::vector<Chunk>& chunks) {
  constexpr std::size_t list = 0x18;
  const std::size_t first_chunk = list + 8 + 24 * chunks.size();
  Bytes out(first_chunk, 0);
  put16(out, list + 2, static_cast<uint32_t>(chunks.size()));
  put32(out, list + 4, 0xffffffff);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const std::size_t at = list + 8 + 24 * i;
    for (std::size_t letter = 0; letter < 4; ++letter) out[at + 2 + letter] = static_cast<unsigned char>(chunks[i].name[letter]);
    put16(out, at + 6, chunks[i].id);
    put32(out, at + 16, static_cast<uint32_t>(out.size()));
    put32(out, at + 20, static_cast<uint32_t>(chunks[i].data.size()));
    append(out, chunks[i].data);
  }
  return out;
}

// A 2002+ Contents stream whose chunks 1, 2, ... hold the blocks given.
Bytes contents_stream(const std::vector<std::vector<Bytes>>& chunks) {
  Bytes out(0x20, 0);
  out[0] = 0xe8;
  out[1] = 0xac;
  out[2] = 0x2c;
  std::vector<uint32_t> offsets{static_cast<uint32_t>(out.size())};
  append(out, counted({}));
  for (const std::vector<Bytes>& blocks : chunks) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    append(out, counted(blocks));
  }
  put32(out, 0x1a, static_cast<uint32_t>(out.size()));
  append32(out, 0);
  std::vector<Bytes> listed;
  for (const uint32_t offset : offsets) listed.push_back(nested(0, counted({block(0x2, 0x21), block(0x4, offset)})));
  Bytes dir{0, 0x90};
  append(dir, counted(listed));
  append(out, dir);
  return out;
}

// A token table: where each token starts, one place more, then each token's kind.
Bytes tokens(const std::vector<std::pair<uint32_t, uint32_t>>& places_and_kinds, uint32_t end) {
  Bytes out;
  append32(out, static_cast<uint32_t>(places_and_kinds.size()));
  append32(out, 12);
  append32(out, 0x1ffff);
  for (const auto& [place, kind] : places_and_kinds) append32(out, place);
  append32(out, end);
  for (const auto& [place, kind] : places_and_kinds) append(out, counted({block(0x00, kind), block(0x01, 1)}));
  return out;
}

// Stories 7 ("Page #") and 8 (a "#" of its own, then a field); shapes 1 and 2 show them.
struct Document {
  Bytes quill;
  Bytes contents;
};
Document with_fields(const Bytes& first_tokens) {
  const std::u16string stories[] = {u"Page #\r", u"No #1, page #\r"};
  Bytes text;
  for (const std::u16string& story : stories) {
    for (const char16_t unit : story) put16(text, text.size(), unit);
  }
  Bytes lengths;
  append32(lengths, 2);
  append32(lengths, 4);
  for (const std::u16string& story : stories) append32(lengths, static_cast<uint32_t>(story.size()));
  Bytes ids;
  append32(ids, 0);
  append32(ids, 2);
  append32(ids, 7);
  append32(ids, 8);
  Document document;
  document.quill = text_stream({{"TEXT", 0, text},
                                {"STRS", 0, lengths},
                                {"SYID", 0, ids},
                                {"TOKN", 0, first_tokens},
                                {"TOKN", 1, tokens({{0, 0x0600}, {3, 5}, {12, 0}}, 28)}});
  document.contents = contents_stream({{block(0x27, 7)}, {block(0x27, 8)}});
  return document;
}

TEST(PageNumberFieldsRead, ATokenOfKindZeroOnAHashIsAPageNumber) {
  const Document document = with_fields(tokens({{0, 0x0600}, {5, 0}}, 14));
  const auto read = read_page_number_fields_2002(document.quill, document.contents);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read.at(1), (std::vector<std::size_t>{0}));
  EXPECT_EQ(read.at(2), (std::vector<std::size_t>{1})) << "the story's second hash; its first is text, its token another kind";

  // A page-number token that does not stand on a hash, and a story no shape shows: nothing.
  const auto off = read_page_number_fields_2002(with_fields(tokens({{4, 0}}, 14)).quill, document.contents);
  EXPECT_FALSE(off.count(1));
  EXPECT_TRUE(read_page_number_fields_2002(document.quill, contents_stream({{block(0x27, 9)}})).empty());
}

TEST(PageNumberFieldsRead, EveryCutAndEveryFlippedByteIsReadSafely) {
  const Document document = with_fields(tokens({{0, 0x0600}, {5, 0}}, 14));
  for (std::size_t length = 0; length < document.quill.size(); ++length) {
    (void)read_page_number_fields_2002(Bytes(document.quill.begin(), document.quill.begin() + static_cast<std::ptrdiff_t>(length)),
                                       document.contents);
  }
  for (std::size_t at = 0; at < document.quill.size(); ++at) {
    Bytes flipped = document.quill;
    flipped[at] ^= 0xff;
    for (const auto& [shape, fields] : read_page_number_fields_2002(flipped, document.contents)) {
      EXPECT_LE(fields.size(), 2u) << "byte " << at;
    }
  }
}

TEST(PageNumberFieldsFilled, EachFieldShowsThePagesNumber) {
  struct Case {
    const char* name;
    std::vector<std::string> runs;
    std::vector<std::size_t> fields;
    std::string expected;  // runs joined by "|"
    std::size_t filled;
  };
  const Case cases[] = {
      {"one field", {"Page #"}, {0}, "Page 12", 1},
      {"a hash that is text stays", {"No #1, page #"}, {1}, "No #1, page 12", 1},
      {"fields across runs", {"#", " of #"}, {0, 1}, "12| of 12", 2},
      {"a field the text lacks", {"Page"}, {0}, "Page", 0},
  };
  for (const Case& c : cases) {
    TextFlow flow;
    flow.paragraphs.emplace_back();
    for (const std::string& run : c.runs) flow.paragraphs.back().runs.push_back({SpanStyle{}, run});
    EXPECT_EQ(fill_page_number_fields(flow, c.fields, 12), c.filled) << c.name;
    std::string joined;
    for (const TextRun& run : flow.paragraphs.back().runs) joined += (joined.empty() ? "" : "|") + run.text;
    EXPECT_EQ(joined, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace pubserver
