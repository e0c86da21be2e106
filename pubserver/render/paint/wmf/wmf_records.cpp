/*
 * Splits a metafile's little-endian bytes into records, after an optional placeable header and a
 * mandatory standard one; any malformed part rejects the whole file.
 */
#include "wmf_records.h"

namespace pubserver {

namespace {

uint16_t word_at(const unsigned char* data, std::size_t offset) {
  return static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8));
}

uint32_t dword_at(const unsigned char* data, std::size_t offset) {
  return word_at(data, offset) | (static_cast<uint32_t>(word_at(data, offset + 2)) << 16);
}

}  // namespace

std::optional<WmfFile> read_wmf_records(const unsigned char* data, std::size_t size) {
  constexpr std::size_t placeable_size = 22;
  constexpr std::size_t header_size = 18;
  WmfFile file;
  std::size_t offset = 0;
  if (size >= placeable_size && dword_at(data, 0) == 0x9ac6cdd7) {
    file.placeable = true;
    file.units_per_inch = word_at(data, 14);
    offset = placeable_size;
  }
  // Cannot wrap: offset is 22 only when size is at least 22.
  if (size - offset < header_size) return std::nullopt;
  const uint16_t type = word_at(data, offset);
  const uint16_t header_words = word_at(data, offset + 2);
  if ((type != 1 && type != 2) || header_words != 9) return std::nullopt;
  file.object_slots = word_at(data, offset + 10);
  offset += header_size;
  while (size - offset >= 6) {
    const uint32_t words = dword_at(data, offset);
    const uint16_t function = word_at(data, offset + 4);
    // Sizes count 16-bit words, including three for size and function, so 5 means 10 bytes with
    // two parameter words. Below 3, the subtraction further down would wrap; the upper bound keeps
    // offset within size.
    if (words < 3 || words > (size - offset) / 2) return std::nullopt;
    if (function == 0) return file;
    if (file.records.size() == max_wmf_records) return std::nullopt;
    file.records.push_back({function, data + offset + 6, words - 3});
    offset += static_cast<std::size_t>(words) * 2;
  }
  // Data that runs out before a function 0 record is rejected as truncated.
  return std::nullopt;
}

}  // namespace pubserver
