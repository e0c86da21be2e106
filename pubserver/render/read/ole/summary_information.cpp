#include "summary_information.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "byte_reader.h"
#include "common/unicode.h"

namespace pubserver {

namespace {

// The summary information's format id, F29F85E0-4FF9-1068-AB91-08002B27B3D9, as stored.
constexpr std::array<unsigned char, 16> summary_format{0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                                       0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};

constexpr uint32_t code_page_id = 1;
constexpr uint32_t title_id = 2;
constexpr uint32_t subject_id = 3;
constexpr uint32_t author_id = 4;
constexpr uint32_t keywords_id = 5;
constexpr uint32_t created_id = 12;
constexpr uint32_t saved_id = 13;

constexpr uint16_t type_i2 = 0x0002;
constexpr uint16_t type_string = 0x001E;       // in the set's code page, NUL ended
constexpr uint16_t type_wide_string = 0x001F;  // UTF-16, NUL ended
constexpr uint16_t type_filetime = 0x0040;

constexpr int utf16_code_page = 1200;
// A property's string longer than this is no title or name a person typed.
constexpr uint32_t longest_string = 64 * 1024;

// The name iconv knows a Windows code page by; empty for one it need not be asked about.
std::string iconv_name(int code_page) {
  switch (code_page) {
    case 65001: return {};
    case 10000: return "MACINTOSH";
    case 20127: return {};
    default: break;
  }
  if (code_page <= 0 || code_page > 65535) return {};
  return "CP" + std::to_string(code_page);
}

std::string ascii_only(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      tarvoke::append_utf8(out, 0xFFFD);
    }
  }
  return out;
}

// Up to the first NUL: a string's stored length counts its terminator, and some writers pad.
std::string up_to_nul(std::string text) {
  if (const auto end = text.find('\0'); end != std::string::npos) text.resize(end);
  return text;
}

std::u16string up_to_nul(std::u16string text) {
  if (const auto end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
  return text;
}

// FILETIME: 100 ns intervals since 1601-01-01 UTC. Nothing for 0 (never set) and for times
// outside years 1601-9999.
std::string iso_date(uint64_t filetime) {
  constexpr uint64_t ticks_per_second = 10'000'000;
  constexpr int64_t seconds_1601_to_1970 = 11'644'473'600;
  if (filetime == 0) return {};
  const int64_t seconds = static_cast<int64_t>(filetime / ticks_per_second) - seconds_1601_to_1970;
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (!gmtime_r(&time, &utc) || utc.tm_year + 1900 > 9999) return {};
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

class PropertySet {
 public:
  PropertySet(const ByteReader& reader, std::size_t start, std::size_t end) : reader_(reader), start_(start), end_(end) {}

  // Where the value of property `id` begins (its type's word), or nothing.
  std::optional<std::size_t> find(uint32_t id) const {
    if (!reader_.has(start_, 8)) return std::nullopt;
    const uint32_t count = reader_.dword(start_ + 4);
    for (uint32_t i = 0; i < count; ++i) {
      const std::size_t entry = start_ + 8 + static_cast<std::size_t>(i) * 8;
      if (entry + 8 > end_ || !reader_.has(entry, 8)) return std::nullopt;
      if (reader_.dword(entry) != id) continue;
      const std::size_t value = start_ + reader_.dword(entry + 4);
      if (value < start_ || value + 4 > end_ || !reader_.has(value, 4)) return std::nullopt;
      return value;
    }
    return std::nullopt;
  }

  uint16_t type(std::size_t value) const { return reader_.word(value); }

  std::optional<int> i2(uint32_t id) const {
    const auto value = find(id);
    if (!value || type(*value) != type_i2 || !within(*value + 4, 2)) return std::nullopt;
    return static_cast<int>(reader_.word(*value + 4));
  }

  std::string text(uint32_t id, int code_page) const {
    const auto value = find(id);
    if (!value || !within(*value + 4, 4)) return {};
    const uint32_t length = reader_.dword(*value + 4);
    if (length > longest_string) return {};
    const std::size_t data = *value + 8;
    if (type(*value) == type_wide_string || (type(*value) == type_string && code_page == utf16_code_page)) {
      // A string of the UTF-16 code page counts bytes; a wide string counts characters.
      const std::size_t bytes = type(*value) == type_wide_string ? std::size_t{length} * 2 : length;
      if (!within(data, bytes)) return {};
      std::u16string units;
      for (std::size_t at = 0; at + 1 < bytes; at += 2) units.push_back(static_cast<char16_t>(reader_.word(data + at)));
      return tarvoke::utf8_from_utf16(up_to_nul(std::move(units)));
    }
    if (type(*value) != type_string || !within(data, length)) return {};
    const std::string bytes(reader_.bytes().begin() + static_cast<std::ptrdiff_t>(data),
                            reader_.bytes().begin() + static_cast<std::ptrdiff_t>(data + length));
    return text_of_code_page(up_to_nul(bytes), code_page);
  }

  std::string date(uint32_t id) const {
    const auto value = find(id);
    if (!value || type(*value) != type_filetime || !within(*value + 4, 8)) return {};
    const uint64_t filetime = reader_.dword(*value + 4) | (static_cast<uint64_t>(reader_.dword(*value + 8)) << 32);
    return iso_date(filetime);
  }

 private:
  bool within(std::size_t offset, std::size_t length) const {
    return reader_.has(offset, length) && offset + length <= end_;
  }

  const ByteReader& reader_;
  std::size_t start_;
  std::size_t end_;
};

}  // namespace

std::string text_of_code_page(const std::string& bytes, int code_page) {
  if (code_page == 65001) return tarvoke::utf8_valid(bytes);
  const std::string name = iconv_name(code_page);
  if (name.empty()) return ascii_only(bytes);
  const iconv_t converter = iconv_open("UTF-8", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return ascii_only(bytes);
  std::string out;
  std::string input = bytes;
  char* in = input.data();
  std::size_t in_left = input.size();
  std::array<char, 256> buffer{};
  while (in_left > 0) {
    char* to = buffer.data();
    std::size_t to_left = buffer.size();
    const std::size_t done = iconv(converter, &in, &in_left, &to, &to_left);
    out.append(buffer.data(), static_cast<std::size_t>(to - buffer.data()));
    if (done != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // A byte the code page does not define, or a sequence cut short: one replacement, then on.
    tarvoke::append_utf8(out, 0xFFFD);
    ++in;
    --in_left;
  }
  iconv_close(converter);
  return tarvoke::utf8_valid(out);
}

std::optional<SummaryInformation> read_summary_information(const std::vector<unsigned char>& stream) {
  const ByteReader reader(stream);
  // Header: byte order, version, system, class id, then the count of sets and each set's
  // format id and offset.
  if (!reader.has(0, 28) || reader.word(0) != 0xFFFE) return std::nullopt;
  const uint32_t sets = reader.dword(24);
  for (uint32_t i = 0; i < sets && i < 8; ++i) {
    const std::size_t entry = 28 + static_cast<std::size_t>(i) * 20;
    if (!reader.has(entry, 20)) return std::nullopt;
    if (!std::equal(summary_format.begin(), summary_format.end(), stream.begin() + static_cast<std::ptrdiff_t>(entry))) {
      continue;
    }
    const std::size_t start = reader.dword(entry + 16);
    if (!reader.has(start, 8)) return std::nullopt;
    const std::size_t size = reader.dword(start);
    const std::size_t end = reader.has(start, size) ? start + size : stream.size();
    const PropertySet set(reader, start, end);
    // Without a code page, the strings are read as the commonest one, Western Windows.
    const int code_page = set.i2(code_page_id).value_or(1252);
    SummaryInformation info;
    info.title = set.text(title_id, code_page);
    info.subject = set.text(subject_id, code_page);
    info.author = set.text(author_id, code_page);
    info.keywords = set.text(keywords_id, code_page);
    info.created = set.date(created_id);
    info.modified = set.date(saved_id);
    return info;
  }
  return std::nullopt;
}

}  // namespace pubserver
