#pragma once
// Little-endian values at offsets into the bytes of a stream, as Publisher's Contents and
// Escher streams store them. Nothing here checks bounds: callers ask `has` first.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pubserver {

class ByteReader {
 public:
  explicit ByteReader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
  std::size_t size() const { return bytes_.size(); }
  const std::vector<unsigned char>& bytes() const { return bytes_; }
  bool has(std::size_t offset, std::size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  uint8_t byte(std::size_t offset) const { return bytes_[offset]; }
  uint16_t word(std::size_t offset) const { return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8)); }
  uint32_t dword(std::size_t offset) const { return word(offset) | (static_cast<uint32_t>(word(offset + 2)) << 16); }
  int32_t signed_dword(std::size_t offset) const { return static_cast<int32_t>(dword(offset)); }

 private:
  const std::vector<unsigned char>& bytes_;
};

}  // namespace pubserver
