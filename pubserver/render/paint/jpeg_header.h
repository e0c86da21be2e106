#pragma once
// The frame header of a JPEG picture, read from its bytes without decoding them: what a PDF
// needs to know before it can carry the picture's own bytes instead of its pixels.

#include <cstddef>
#include <optional>

namespace pubserver {

struct JpegHeader {
  int width = 0;
  int height = 0;
  int components = 0;  // 1 grey, 3 colour, 4 CMYK
  int bits = 0;        // per component
  // Fill bytes (extra 0xff) before a marker, which the JPEG format allows and cairo's own
  // reading of the header does not: cairo then writes the pixels instead of the bytes.
  bool fill_bytes = false;
};

// The header of a baseline, extended or progressive JPEG with Huffman coding, the kinds a
// PDF's DCT filter reads; nothing for any other data, for other kinds of JPEG (lossless,
// arithmetic coding) and for a frame without a size. Reads only within `size` bytes.
std::optional<JpegHeader> read_jpeg_header(const unsigned char* data, std::size_t size);

// Whether the JPEG's segments follow one another to its end: to its end-of-image marker, which
// ends the data (zero bytes may pad it), or to the end of the data within a scan's coded bytes
// (Publisher keeps some JPEGs without their end marker; decoders and PDF readers draw them
// whole). Each segment lies within the data, a scan at least comes, and a scan's coded bytes
// end at a marker or at the data's end. What the coded bytes say is not checked: only decoding
// tells.
bool jpeg_runs_to_its_end(const unsigned char* data, std::size_t size);

}  // namespace pubserver
