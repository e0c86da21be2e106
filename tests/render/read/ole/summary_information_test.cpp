// The document's properties read from its summary information property set.
#include "render/read/ole/summary_information.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pubserver {
namespace {

// A property set stream made from scratch: the header, one set with the summary information's
// format id, and each property as given (its type and the bytes of its value).
class PropertySetBuilder {
 public:
  PropertySetBuilder& i2(uint32_t id, uint16_t value) {
    std::vector<unsigned char> bytes;
    put16(bytes, 0x0002);
    put16(bytes, 0);
    put16(bytes, value);
    put16(bytes, 0);
    properties_.push_back({id, bytes});
    return *this;
  }
  // A string property of the set's code page; `length` defaults to the bytes with a NUL.
  PropertySetBuilder& string(uint32_t id, const std::string& bytes, std::optional<uint32_t> length = {}) {
    std::vector<unsigned char> value;
    put16(value, 0x001E);
    put16(value, 0);
    put32(value, length.value_or(static_cast<uint32_t>(bytes.size() + 1)));
    value.insert(value.end(), bytes.begin(), bytes.end());
    value.push_back(0);
    while (value.size() % 4) value.push_back(0);
    properties_.push_back({id, value});
    return *this;
  }
  PropertySetBuilder& wide(uint32_t id, const std::u16string& units) {
    std::vector<unsigned char> value;
    put16(value, 0x001F);
    put16(value, 0);
    put32(value, static_cast<uint32_t>(units.size() + 1));
    for (const char16_t unit : units) put16(value, unit);
    put16(value, 0);
    while (value.size() % 4) value.push_back(0);
    properties_.push_back({id, value});
    return *this;
  }
  PropertySetBuilder& filetime(uint32_t id, uint64_t ticks) {
    std::vector<unsigned char> value;
    put16(value, 0x0040);
    put16(value, 0);
    put32(value, static_cast<uint32_t>(ticks));
    put32(value, static_cast<uint32_t>(ticks >> 32));
    properties_.push_back({id, value});
    return *this;
  }

  std::vector<unsigned char> bytes() const {
    std::vector<unsigned char> out;
    put16(out, 0xFFFE);
    put16(out, 0);
    put32(out, 0x00020006);
    out.insert(out.end(), 16, 0);
    put32(out, 1);
    const unsigned char format[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                      0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
    out.insert(out.end(), format, format + 16);
    put32(out, 48);
    std::vector<unsigned char> set;
    put32(set, 0);  // its size, below
    put32(set, static_cast<uint32_t>(properties_.size()));
    uint32_t offset = 8 + static_cast<uint32_t>(properties_.size()) * 8;
    for (const auto& [id, value] : properties_) {
      put32(set, id);
      put32(set, offset);
      offset += static_cast<uint32_t>(value.size());
    }
    for (const auto& property : properties_) set.insert(set.end(), property.second.begin(), property.second.end());
    const uint32_t size = static_cast<uint32_t>(set.size());
    for (int i = 0; i < 4; ++i) set[i] = static_cast<unsigned char>(size >> (8 * i));
    out.insert(out.end(), set.begin(), set.end());
    return out;
  }

 private:
  static void put16(std::vector<unsigned char>& out, uint16_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
  }
  static void put32(std::vector<unsigned char>& out, uint32_t value) {
    put16(out, static_cast<uint16_t>(value));
    put16(out, static_cast<uint16_t>(value >> 16));
  }
  std::vector<std::pair<uint32_t, std::vector<unsigned char>>> properties_;
};

struct CodePageCase {
  uint16_t code_page;
  std::string bytes;
  std::string utf8;
};

class SummaryCodePages : public ::testing::TestWithParam<CodePageCase> {};

// Names in the set's own code page come out as the letters Publisher shows, whatever the
// machine's locale.
TEST_P(SummaryCodePages, AuthorIsDecodedFromTheSetsCodePage) {
  const CodePageCase& c = GetParam();
  const auto info = read_summary_information(PropertySetBuilder().i2(1, c.code_page).string(4, c.bytes).bytes());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->author, c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Names, SummaryCodePages, ::testing::ValuesIn(std::vector<CodePageCase>{
    {1252, "Iv\xE1n Arjona Alonso", "Iv\u00E1n Arjona Alonso"},
    {1254, "Mehmet Emre Do\xF0" "an", "Mehmet Emre Do\u011Fan"},
    {1251, "\xC8\xE2\xE0\xED", "\u0418\u0432\u0430\u043D"},
    {936, "\xD5\xC5\xC8\xFD", "\u5F20\u4E09"},
    {65001, "M\xC3\xBCller", "M\u00FCller"},
    // A code page this system has no table for keeps what is ASCII.
    {1, "Ren\xE9", "Ren\uFFFD"},
    // A byte the code page leaves undefined is replaced, the rest kept.
    {1253, "A\xAA" "B", "A\uFFFDB"},
}));

TEST(SummaryInformation, ReadsEveryFieldAndTheDates) {
  // 2018-06-05 12:03:37 UTC as a FILETIME.
  const uint64_t saved = (1528200217ULL + 11644473600ULL) * 10000000ULL;
  const auto info = read_summary_information(PropertySetBuilder()
                                                 .i2(1, 1252)
                                                 .string(2, "TFG Datos p\xFA" "blicos")
                                                 .string(3, "Subject")
                                                 .string(4, "Author")
                                                 .string(5, "one; two")
                                                 .filetime(12, saved - 3600ULL * 10000000ULL)
                                                 .filetime(13, saved)
                                                 .bytes());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "TFG Datos p\u00FAblicos");
  EXPECT_EQ(info->subject, "Subject");
  EXPECT_EQ(info->author, "Author");
  EXPECT_EQ(info->keywords, "one; two");
  EXPECT_EQ(info->created, "2018-06-05T11:03:37Z");
  EXPECT_EQ(info->modified, "2018-06-05T12:03:37Z");
}

TEST(SummaryInformation, ReadsUtf16Strings) {
  // Code page 1200 stores even the 8-bit string type as UTF-16, its length in bytes.
  std::string utf16;
  for (const char16_t unit : std::u16string(u"\u0130stanbul")) {
    utf16 += static_cast<char>(unit & 0xFF);
    utf16 += static_cast<char>(unit >> 8);
  }
  auto info = read_summary_information(PropertySetBuilder().i2(1, 1200).string(2, utf16 + '\0').bytes());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "\u0130stanbul");
  info = read_summary_information(PropertySetBuilder().i2(1, 1252).wide(4, u"\u674E\u56DB").bytes());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->author, "\u674E\u56DB");
}

TEST(SummaryInformation, LeavesOutWhatIsNotThere) {
  // Publisher writes an empty author as a string of NULs, and most documents have no title;
  // a set without a code page is read as Western Windows.
  const auto info = read_summary_information(PropertySetBuilder().string(4, std::string(3, '\0')).string(2, "Caf\xE9").bytes());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->author, "");
  EXPECT_EQ(info->title, "Caf\u00E9");
  EXPECT_EQ(info->created, "");
}

TEST(SummaryInformation, HostileSetsGiveNothingOrWhatFits) {
  EXPECT_FALSE(read_summary_information({}));
  EXPECT_FALSE(read_summary_information(std::vector<unsigned char>(27, 0)));
  std::vector<unsigned char> good = PropertySetBuilder().i2(1, 1252).string(4, "Nick").bytes();
  // Not the summary information's format id.
  std::vector<unsigned char> other = good;
  other[28] ^= 1;
  EXPECT_FALSE(read_summary_information(other));
  // A string whose length runs past the stream, or claims gigabytes, is dropped.
  for (const uint32_t length : {64u, 0xFFFFFFF0u}) {
    const auto info = read_summary_information(PropertySetBuilder().i2(1, 1252).string(4, "Nick", length).bytes());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->author, "");
  }
  // Every cut of a whole set reads without fault.
  for (std::size_t size = 0; size < good.size(); ++size) {
    read_summary_information(std::vector<unsigned char>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
  }
  // A property count far beyond the set stops at the set's end.
  std::vector<unsigned char> counted = good;
  counted[48 + 4] = 0xFF;
  counted[48 + 5] = 0xFF;
  counted[48 + 6] = 0xFF;
  EXPECT_TRUE(read_summary_information(counted));
}

}  // namespace
}  // namespace pubserver
