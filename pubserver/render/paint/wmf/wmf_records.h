#pragma once
// The records of a Windows metafile, each checked against the data before anyone reads it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pubserver {

struct WmfRecord {
  uint16_t function = 0;
  const unsigned char* params = nullptr;  // the words after the size and function
  std::size_t param_words = 0;

  bool has(std::size_t words) const { return param_words >= words; }
  // Callers check has() first: reading past param_words is a programming error.
  uint16_t word(std::size_t index) const {
    return static_cast<uint16_t>(params[2 * index] | (params[2 * index + 1] << 8));
  }
  int16_t signed_word(std::size_t index) const { return static_cast<int16_t>(word(index)); }
  uint32_t dword(std::size_t index) const { return word(index) | (static_cast<uint32_t>(word(index + 1)) << 16); }
  // The bytes from word `index` to the record's end.
  const unsigned char* bytes_from(std::size_t index) const { return params + 2 * index; }
  std::size_t byte_count_from(std::size_t index) const { return index > param_words ? 0 : 2 * (param_words - index); }
};

struct WmfFile {
  bool placeable = false;
  uint16_t units_per_inch = 0;  // a placeable header's own scale
  uint16_t object_slots = 0;    // the header's count of object table entries
  std::vector<WmfRecord> records;  // up to, not including, the end-of-file record
};

// A metafile with more records than this is not clip art: it is left to the bitmap path.
inline constexpr std::size_t max_wmf_records = 200000;

// Nothing when the header is not a metafile's, a record's size runs past the data or is
// smaller than a record, the records do not end in an end-of-file record, or there are
// too many of them.
std::optional<WmfFile> read_wmf_records(const unsigned char* data, std::size_t size);

}  // namespace pubserver
