#pragma once
// Appending little-endian values, as Publisher's streams store them, to hand-made streams.

#include <cstdint>
#include <vector>

namespace pubserver::testing {

inline void put16(std::vector<unsigned char>& out, uint32_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xff));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

inline void put32(std::vector<unsigned char>& out, uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

}  // namespace pubserver::testing
