#include "properties.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace pubserver {

namespace {

std::optional<double> finite(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// librevenge 0.0 keeps a binary property's bytes as an RVNGBinaryData, the only member its
// class (librevenge::RVNGBinaryDataProperty, not in its headers) adds to RVNGProperty's vtable,
// and reads them only as base64 text: an encoding and a decoding of every picture, several
// percent of a document's rendering. The data is shared where the property is of that class
// and a probe made once finds its own bytes there; anything else goes through the text.
const librevenge::RVNGBinaryData* shared_bytes(const librevenge::RVNGProperty& property) {
  constexpr const char* binary_property = "N10librevenge22RVNGBinaryDataPropertyE";
  if (std::strcmp(typeid(property).name(), binary_property) != 0) return nullptr;
  return reinterpret_cast<const librevenge::RVNGBinaryData*>(reinterpret_cast<const char*>(&property) +
                                                             sizeof(void*));
}

// The bytes of base64 text, as libmspub writes a fill's picture (with librevenge's encoder):
// whitespace is passed over and the text ends at its first '='. Nothing for text that holds
// anything else. librevenge's own decoder takes some eight times as long.
librevenge::RVNGBinaryData from_base64(const char* text, std::size_t size) {
  static const auto values = [] {
    std::array<signed char, 256> table{};
    table.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return table;
  }();
  std::vector<unsigned char> bytes;
  bytes.reserve(size / 4 * 3 + 3);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < size && text[i] != '='; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    const int value = values[c];
    if (value < 0) return {};
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<unsigned char>(bits >> held));
    }
  }
  if (bytes.empty()) return {};
  return librevenge::RVNGBinaryData(bytes.data(), bytes.size());
}

bool bytes_are_shared() {
  static const bool shared = [] {
    const unsigned char probe[] = {0x00, 0xff, 0x7f, 0x80, 0x01};
    const librevenge::RVNGBinaryData original(probe, sizeof probe);
    librevenge::RVNGPropertyList list;
    list.insert("probe", original);
    const librevenge::RVNGProperty* property = list["probe"];
    const librevenge::RVNGBinaryData* found = property ? shared_bytes(*property) : nullptr;
    // A copy of RVNGBinaryData shares its buffer: the property's is the original's own.
    return found && found->size() == sizeof probe && found->getDataBuffer() == original.getDataBuffer();
  }();
  return shared;
}

}  // namespace

std::optional<double> length_points(const librevenge::RVNGPropertyList& list, const char* name) {
  const librevenge::RVNGProperty* property = list[name];
  if (!property) return std::nullopt;
  const double value = property->getDouble();
  switch (property->getUnit()) {
    case librevenge::RVNG_INCH:
      return finite(value * 72.0);
    case librevenge::RVNG_POINT:
      return finite(value);
    case librevenge::RVNG_TWIP:
      return finite(value / 20.0);
    case librevenge::RVNG_GENERIC:
      // A bare number where a length belongs: librevenge's own convention is inches.
      return finite(value * 72.0);
    default:
      return std::nullopt;
  }
}

double length_points_or(const librevenge::RVNGPropertyList& list, const char* name, double fallback) {
  return length_points(list, name).value_or(fallback);
}

std::optional<double> number(const librevenge::RVNGPropertyList& list, const char* name) {
  const librevenge::RVNGProperty* property = list[name];
  if (!property) return std::nullopt;
  return finite(property->getDouble());
}

std::optional<Rgb> parse_colour(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  int digits[6];
  for (int i = 0; i < 6; ++i) {
    digits[i] = hex_digit(text[static_cast<size_t>(i) + 1]);
    if (digits[i] < 0) return std::nullopt;
  }
  return Rgb{(digits[0] * 16 + digits[1]) / 255.0, (digits[2] * 16 + digits[3]) / 255.0,
             (digits[4] * 16 + digits[5]) / 255.0};
}

std::optional<Rgb> colour(const librevenge::RVNGPropertyList& list, const char* name) {
  const librevenge::RVNGProperty* property = list[name];
  if (!property) return std::nullopt;
  return parse_colour(property->getStr().cstr());
}

std::string text(const librevenge::RVNGPropertyList& list, const char* name) {
  const librevenge::RVNGProperty* property = list[name];
  if (!property) return {};
  return property->getStr().cstr();
}

librevenge::RVNGBinaryData binary_data(const librevenge::RVNGPropertyList& list, const char* name) {
  const librevenge::RVNGProperty* property = list[name];
  if (!property) return {};
  if (bytes_are_shared()) {
    if (const librevenge::RVNGBinaryData* bytes = shared_bytes(*property)) return *bytes;
  }
  const librevenge::RVNGString text = property->getStr();
  return from_base64(text.cstr(), text.size());
}

}  // namespace pubserver
