// Which Publisher wrote a document, told once from the head of its Contents stream and where
// it keeps its text: the one answer every reader of ours goes by.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/read/ole/publisher_version.h"

namespace pubserver {
namespace {

// A stream of `size` bytes opening with the given words.
std::vector<unsigned char> stream(std::vector<uint16_t> words, std::size_t size = 0x40,
                                  std::vector<std::pair<std::size_t, uint16_t>> more = {}) {
  // Bytes not written below stay zero, so a case that gives no word at 0x0c has 0 there.
  std::vector<unsigned char> bytes(size, 0);
  auto put = [&](std::size_t at, uint16_t value) {
    // A word that does not fit whole is left out, so a short or empty stream is never written past
    // its end.
    if (at + 1 >= bytes.size()) return;
    // Low byte first: 0xace8 is stored as e8 ac.
    bytes[at] = static_cast<unsigned char>(value & 0xff);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
  };
  // The opening words lie side by side, so the third one, which tells 2.0 from 3.0, is at offset
  // 4. The words in `more` are written afterwards and win where they overlap.
  for (std::size_t i = 0; i < words.size(); ++i) put(2 * i, words[i]);
  for (const auto& [at, value] : more) put(at, value);
  return bytes;
}

TEST(PublisherVersion, IsToldFromTheStreamsHeadAndWhereTheTextIs) {
  struct Case {
    const char* name;
    std::vector<unsigned char> contents;
    bool text_in_contents;
    PublisherVersion expected;
  };
  // The rows come in near pairs that differ in one input. The same bytes with 0x0268 at 0x0c are
  // 98 when the text is elsewhere, but 3.0 to 97 when it is in the stream. Heads of 0x1d and 0x19
  // bytes open with valid words and still give unknown, so the length counts as well as the
  // signature. The empty stream must give unknown without a byte being read.
  const Case cases[] = {
      {"2.0", stream({0xace8, 0x0022, 0x00c8}), true, PublisherVersion::v2_0},
      {"3.0 to 97", stream({0xace8, 0x0022, 0x012c}), true, PublisherVersion::v3_0_to_97},
      {"98, by its header's size", stream({0xace8, 0x0022, 0x012c}, 0x40, {{0x0c, 0x0268}}), false, PublisherVersion::v98},
      {"2000", stream({0xace8, 0x0022, 0x012c}, 0x40, {{0x0c, 0x02cd}}), false, PublisherVersion::v2000},
      {"98's header size with the text in the stream", stream({0xace8, 0x0022, 0x012c}, 0x40, {{0x0c, 0x0268}}), true,
       PublisherVersion::v3_0_to_97},
      {"2002 and later", stream({0xace8, 0x002c}), false, PublisherVersion::v2002_on},
      {"2002's head cut before its trailer's offset", stream({0xace8, 0x002c}, 0x1d), false, PublisherVersion::unknown},
      {"2000's head cut before its table's offset", stream({0xace8, 0x0022, 0x012c}, 0x19), true, PublisherVersion::unknown},
      {"another signature", stream({0xace9, 0x0022}), true, PublisherVersion::unknown},
      {"another version word", stream({0xace8, 0x0023}), true, PublisherVersion::unknown},
      {"nothing", {}, true, PublisherVersion::unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(publisher_version(c.contents, c.text_in_contents), c.expected) << c.name;
}

}  // namespace
}  // namespace pubserver
