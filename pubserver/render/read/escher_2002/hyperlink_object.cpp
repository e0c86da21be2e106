#include "hyperlink_object.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/unicode.h"

namespace pubserver {

namespace {

using ClassId = std::array<unsigned char, 16>;

// 79EAC9D0-BAF9-11CE-8C82-00AA004BA90B, the standard hyperlink, as stored.
constexpr ClassId standard_hyperlink{0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                     0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
// 79EAC9E0-BAF9-11CE-8C82-00AA004BA90B: a URL moniker.
constexpr ClassId url_moniker{0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                              0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
// 00000303-0000-0000-C000-000000000046: a file moniker.
constexpr ClassId file_moniker{0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                               0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

constexpr uint32_t has_moniker = 0x01;
constexpr uint32_t has_location = 0x08;
constexpr uint32_t has_display_name = 0x10;
constexpr uint32_t has_frame_name = 0x80;
constexpr uint32_t moniker_saved_as_string = 0x100;

// No link a person made runs this long; a longer count is damage.
constexpr std::size_t longest_units = 32 * 1024;

class Cursor {
 public:
  Cursor(const ByteReader& in, std::size_t offset, std::size_t length) : in_(in), at_(offset), end_(offset + length) {}

  bool has(std::size_t length) const { return at_ <= end_ && length <= end_ - at_; }
  std::optional<uint16_t> word() {
    if (!has(2)) return std::nullopt;
    at_ += 2;
    return in_.word(at_ - 2);
  }
  std::optional<uint32_t> dword() {
    if (!has(4)) return std::nullopt;
    at_ += 4;
    return in_.dword(at_ - 4);
  }
  bool skip(std::size_t length) {
    if (!has(length)) return false;
    at_ += length;
    return true;
  }
  bool class_id_is(const ClassId& id) const {
    return has(16) && std::equal(id.begin(), id.end(), in_.bytes().begin() + static_cast<std::ptrdiff_t>(at_));
  }
  // UTF-16 units up to the first NUL or `units`, whichever comes first; the cursor passes all
  // `units`.
  std::optional<std::string> utf16(std::size_t units) {
    if (units > longest_units || !has(units * 2)) return std::nullopt;
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) {
      const char16_t unit = static_cast<char16_t>(in_.word(at_ + 2 * i));
      if (unit == 0) break;
      text.push_back(unit);
    }
    at_ += units * 2;
    return tarvoke::utf8_from_utf16(text);
  }
  // Bytes up to the first NUL or `length`; what is not ASCII is kept as U+FFFD, its code page
  // being the writer's.
  std::optional<std::string> ansi(std::size_t length) {
    if (length > longest_units || !has(length)) return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      const uint8_t byte = in_.byte(at_ + i);
      if (byte == 0) break;
      if (byte < 0x80) {
        text.push_back(static_cast<char>(byte));
      } else {
        tarvoke::append_utf8(text, 0xFFFD);
      }
    }
    at_ += length;
    return text;
  }
  // A count of UTF-16 units, its terminator included, then the units.
  std::optional<std::string> counted_string() {
    const auto units = dword();
    if (!units) return std::nullopt;
    return utf16(*units);
  }

 private:
  const ByteReader& in_;
  std::size_t at_;
  std::size_t end_;
};

std::optional<std::string> file_path(Cursor& at) {
  // The path in the ANSI code page, then, where it holds more, the same in UTF-16.
  if (!at.skip(2)) return std::nullopt;  // how many ".." lead the path
  const auto ansi_length = at.dword();
  if (!ansi_length) return std::nullopt;
  auto path = at.ansi(*ansi_length);
  if (!path || !at.skip(2 + 2 + 16)) return path;
  const auto unicode_size = at.dword();
  if (!unicode_size || *unicode_size < 6) return path;
  const auto unicode_bytes = at.dword();
  if (!unicode_bytes || !at.skip(2)) return path;
  if (auto wide = at.utf16(*unicode_bytes / 2); wide && !wide->empty()) return wide;
  return path;
}

}  // namespace

std::string Hyperlink::uri() const {
  if (target.empty()) return {};
  return location.empty() ? target : target + '#' + location;
}

std::optional<Hyperlink> read_hyperlink_object(const ByteReader& in, std::size_t offset, std::size_t length) {
  if (!in.has(offset, length)) return std::nullopt;
  Cursor at(in, offset, length);
  if (!at.class_id_is(standard_hyperlink) || !at.skip(16)) return std::nullopt;
  const auto version = at.dword();
  const auto flags = at.dword();
  if (!version || !flags) return std::nullopt;
  if ((*flags & has_display_name) && !at.counted_string()) return std::nullopt;
  if ((*flags & has_frame_name) && !at.counted_string()) return std::nullopt;
  Hyperlink link;
  if (*flags & has_moniker) {
    if (*flags & moniker_saved_as_string) {
      auto target = at.counted_string();
      if (!target) return std::nullopt;
      link.target = std::move(*target);
    } else if (at.class_id_is(url_moniker)) {
      at.skip(16);
      // Its length in bytes: the URL with its NUL, and at times a serial GUID after it.
      const auto bytes = at.dword();
      if (!bytes) return std::nullopt;
      auto target = at.utf16(*bytes / 2);
      if (!target) return std::nullopt;
      link.target = std::move(*target);
    } else if (at.class_id_is(file_moniker)) {
      at.skip(16);
      auto target = file_path(at);
      if (!target) return std::nullopt;
      link.target = std::move(*target);
    } else {
      // A moniker of another kind: its length is its own, so what follows cannot be found.
      return std::nullopt;
    }
  }
  if (*flags & has_location) {
    if (auto location = at.counted_string()) link.location = std::move(*location);
  }
  if (link.target.empty() && link.location.empty()) return std::nullopt;
  return link;
}

}  // namespace pubserver
