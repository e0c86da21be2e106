#include "jpeg_header.h"

#include <cstring>

namespace pubserver {

namespace {

constexpr unsigned char marker_start = 0xff;
constexpr unsigned char start_of_image = 0xd8;
constexpr unsigned char end_of_image = 0xd9;
constexpr unsigned char start_of_scan = 0xda;

// Markers that stand alone, without a length: TEM and the restart markers.
bool stands_alone(unsigned char marker) { return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7); }

// A start-of-frame marker: C0 to CF, less DHT (C4), JPG (C8) and DAC (CC).
bool starts_frame(unsigned char marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Baseline, extended sequential and progressive, all Huffman-coded.
bool dct_filter_reads(unsigned char marker) { return marker == 0xc0 || marker == 0xc1 || marker == 0xc2; }

unsigned word(const unsigned char* at) { return static_cast<unsigned>(at[0]) << 8 | at[1]; }

}  // namespace

std::optional<JpegHeader> read_jpeg_header(const unsigned char* data, std::size_t size) {
  if (!data || size < 4 || data[0] != marker_start || data[1] != start_of_image) return std::nullopt;
  std::size_t at = 2;
  bool fill_bytes = false;
  while (at < size) {
    if (data[at] != marker_start) return std::nullopt;
    // Any number of fill bytes may come before a marker.
    const std::size_t marker_at = at;
    while (at < size && data[at] == marker_start) ++at;
    if (at - marker_at > 1) fill_bytes = true;
    if (at >= size) return std::nullopt;
    const unsigned char marker = data[at++];
    if (stands_alone(marker)) continue;
    if (marker == end_of_image || marker == start_of_scan || marker == start_of_image) return std::nullopt;
    if (size - at < 2) return std::nullopt;
    const std::size_t length = word(data + at);
    if (length < 2 || length > size - at) return std::nullopt;
    if (starts_frame(marker)) {
      // Precision, height, width, number of components, then three bytes per component.
      if (!dct_filter_reads(marker) || length < 8) return std::nullopt;
      JpegHeader header;
      header.bits = data[at + 2];
      header.height = static_cast<int>(word(data + at + 3));
      header.width = static_cast<int>(word(data + at + 5));
      header.components = data[at + 7];
      header.fill_bytes = fill_bytes;
      if (header.width == 0 || header.height == 0 || header.components == 0) return std::nullopt;
      if (length < 8 + 3 * static_cast<std::size_t>(header.components)) return std::nullopt;
      return header;
    }
    at += length;
  }
  return std::nullopt;
}

bool jpeg_runs_to_its_end(const unsigned char* data, std::size_t size) {
  if (!data || size < 4 || data[0] != marker_start || data[1] != start_of_image) return false;
  while (size > 4 && data[size - 1] == 0) --size;
  std::size_t at = 2;
  bool scanned = false;
  while (at < size) {
    if (data[at] != marker_start) return false;
    while (at < size && data[at] == marker_start) ++at;
    if (at >= size) return false;
    const unsigned char marker = data[at++];
    if (marker == end_of_image) return scanned && at == size;
    if (stands_alone(marker)) continue;
    if (marker == start_of_image || marker == 0x00 || size - at < 2) return false;
    const std::size_t length = word(data + at);
    if (length < 2 || length > size - at) return false;
    at += length;
    if (marker != start_of_scan) continue;
    scanned = true;
    // The coded bytes: a 0xff in them is followed by 0x00 (a stuffed byte) or a restart
    // marker; any other marker ends the scan.
    for (;;) {
      const void* found = std::memchr(data + at, marker_start, size - at);
      // Coded bytes to the data's end: the end marker left out, as Publisher keeps some JPEGs.
      if (!found) return true;
      at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
      if (size - at < 2) return true;
      const unsigned char next = data[at + 1];
      if (next == 0x00 || (next >= 0xd0 && next <= 0xd7)) {
        at += 2;
        continue;
      }
      break;
    }
  }
  return false;
}

}  // namespace pubserver
