/*
 * The small functions each turn one drawing call into a Record, and metafile() serialises a list
 * of them into bytes, working out the sizes and the checksum. Records play back in list order, so
 * a window, brush or font must come before the drawing that relies on it. Created objects are
 * reached only through select(), by the slot they took. Parameters follow the order in which the
 * format stores them, which is often the reverse of the C++ arguments.
 */
#pragma once
// Windows metafiles built record by record, small enough to show one behaviour each.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pubserver::testing {

using Params = std::vector<uint16_t>;

// Holds only the function number and its parameters; the size in front of them is added by
// metafile().
struct Record {
  uint16_t function;
  Params params;
};

inline uint16_t low(uint32_t value) { return static_cast<uint16_t>(value & 0xffff); }
inline uint16_t high(uint32_t value) { return static_cast<uint16_t>(value >> 16); }

// COLORREF: red in the lowest byte.
inline uint32_t rgb(int red, int green, int blue) { return static_cast<uint32_t>(red | green << 8 | blue << 16); }

// Stored y first. The casts keep the bits of negative values: -10 becomes 0xfff6.
inline Record window_origin(int16_t x, int16_t y) { return {0x020b, {static_cast<uint16_t>(y), static_cast<uint16_t>(x)}}; }
inline Record window_extent(int16_t x, int16_t y) { return {0x020c, {static_cast<uint16_t>(y), static_cast<uint16_t>(x)}}; }
// Takes an object slot as a brush does, so it shifts the index of what is created after it.
inline Record null_pen() { return {0x02fa, {5, 0, 0, 0, 0}}; }
inline Record brush(uint32_t colour, uint16_t style = 0) { return {0x02fc, {style, low(colour), high(colour), 0}}; }
// Slots count from 0 in order of creation: after null_pen() and brush(), the brush is select(1).
inline Record select(uint16_t object) { return {0x012d, {object}}; }
inline Record rectangle(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  return {0x041b, {static_cast<uint16_t>(bottom), static_cast<uint16_t>(right), static_cast<uint16_t>(top),
                   static_cast<uint16_t>(left)}};
}
inline Record polygon(const std::vector<std::pair<int16_t, int16_t>>& points) {
  // The count is of points, not words, and each point is stored x first, unlike the corners of a
  // rectangle.
  Record record{0x0324, {static_cast<uint16_t>(points.size())}};
  for (const auto& [x, y] : points) {
    record.params.push_back(static_cast<uint16_t>(x));
    record.params.push_back(static_cast<uint16_t>(y));
  }
  return record;
}
inline Record text_out(int16_t x, int16_t y, const std::string& text) {
  // The length is in bytes, so a reader can tell the padding of an odd text from its characters.
  Record record{0x0521, {static_cast<uint16_t>(text.size())}};
  for (std::size_t i = 0; i < text.size(); i += 2) {
    // Two characters share a word, the first in the low byte: "abc" gives 0x6261 and 0x0063.
    const auto second = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    record.params.push_back(static_cast<uint16_t>(static_cast<unsigned char>(text[i]) | second << 8));
  }
  record.params.push_back(static_cast<uint16_t>(y));
  record.params.push_back(static_cast<uint16_t>(x));
  return record;
}
// CreateFontIndirect with a height in logical units (negative: the em's).
inline Record font(int16_t height, const std::string& face) {
  Record record{0x02fb, {static_cast<uint16_t>(height), 0, 0, 0, 400, 0, 0, 0, 0}};
  std::string name = face;
  // The face name fills exactly 32 bytes, padded with zeros or cut; only names of up to 31 bytes
  // keep a terminating zero.
  name.resize(32, '\0');
  for (std::size_t i = 0; i < name.size(); i += 2) {
    record.params.push_back(static_cast<uint16_t>(static_cast<unsigned char>(name[i]) |
                                                  static_cast<unsigned char>(name[i + 1]) << 8));
  }
  return record;
}

// A metafile of these records, ended by an end-of-file record; placeable ones state a
// frame of `window` units a side at `units_per_inch` (by default `window`) units an inch.
inline std::vector<unsigned char> metafile(const std::vector<Record>& records, bool placeable = true, uint16_t window = 100,
                                    uint16_t objects = 8, uint16_t units_per_inch = 0) {
  std::vector<unsigned char> out;
  auto word = [&](uint16_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>(value >> 8));
  };
  auto dword = [&](uint32_t value) {
    word(low(value));
    word(high(value));
  };
  if (placeable) {
    // With the default, the frame is one inch a side whatever the window; a window of 200 at 100
    // units an inch makes it two.
    const uint16_t inch = units_per_inch ? units_per_inch : window;
    const uint16_t header[] = {0xcdd7, 0x9ac6, 0, 0, 0, window, window, inch, 0, 0};
    uint16_t checksum = 0;
    for (uint16_t value : header) {
      // The checksum is the XOR of the ten words before it, so it has to be gathered while they
      // are written.
      word(value);
      checksum ^= value;
    }
    word(checksum);
  }
  // Sizes count 16-bit words, from the 9-word header and the 3-word end record up, without the
  // placeable header. A single rectangle, with 4 parameters, makes the total 12 + 7 = 19 and the
  // largest record 7.
  uint32_t total = 9 + 3;
  uint32_t largest = 3;
  for (const Record& record : records) {
    total += 3 + static_cast<uint32_t>(record.params.size());
    largest = std::max(largest, 3 + static_cast<uint32_t>(record.params.size()));
  }
  word(1);
  word(9);
  word(0x0300);
  dword(total);
  word(objects);
  dword(largest);
  word(0);
  for (const Record& record : records) {
    dword(3 + static_cast<uint32_t>(record.params.size()));
    word(record.function);
    for (uint16_t value : record.params) word(value);
  }
  dword(3);
  word(0);
  return out;
}

// A window of 100 x 100 units with nothing in the way of the drawing that follows.
inline std::vector<Record> with_window(std::vector<Record> drawing) {
  // The window goes first because coordinates are mapped through it as the later records are
  // played.
  std::vector<Record> records = {window_origin(0, 0), window_extent(100, 100)};
  records.insert(records.end(), drawing.begin(), drawing.end());
  return records;
}

// A StretchDIBits record of a 24-bit bitmap `columns` x `rows`, rows given top first (the
// record stores them bottom first), drawn over (x, y, width, height).
inline Record stretch_dib(const std::vector<std::vector<uint32_t>>& top_first, int16_t x, int16_t y, int16_t width,
                   int16_t height, uint32_t operation = 0x00cc0020) {
  // Needs at least one row, and no row shorter than the first, whose length sets the columns for
  // all.
  const auto rows = static_cast<uint16_t>(top_first.size());
  const auto columns = static_cast<uint16_t>(top_first[0].size());
  // Bitmap rows are padded to a multiple of four bytes: 3 columns take 9 bytes and are stored in
  // 12.
  const std::size_t row_bytes = (columns * 3u + 3) / 4 * 4;
  std::vector<unsigned char> dib(40, 0);
  auto put = [&](std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) dib[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  put(0, 40);
  put(4, columns);
  put(8, rows);
  dib[12] = 1;
  dib[14] = 24;
  for (int row = rows - 1; row >= 0; --row) {
    std::vector<unsigned char> line(row_bytes, 0);
    for (std::size_t column = 0; column < columns; ++column) {
      const uint32_t colour = top_first[row][column];
      // Pixels are read as 0xRRGGBB, the opposite order to rgb(): rgb(255, 0, 0) would be blue
      // here.
      line[3 * column] = static_cast<unsigned char>(colour);  // blue
      line[3 * column + 1] = static_cast<unsigned char>(colour >> 8);
      line[3 * column + 2] = static_cast<unsigned char>(colour >> 16);  // red
    }
    dib.insert(dib.end(), line.begin(), line.end());
  }
  // The source is the whole bitmap from its corner (0, 0), so a width or height other than its own
  // stretches it.
  Record record{0x0f43,
                {low(operation), high(operation), 0, rows, columns, 0, 0, static_cast<uint16_t>(height),
                 static_cast<uint16_t>(width), static_cast<uint16_t>(y), static_cast<uint16_t>(x)}};
  // The header's 40 bytes and the padded rows keep the length even, so i + 1 stays in range.
  for (std::size_t i = 0; i < dib.size(); i += 2) record.params.push_back(static_cast<uint16_t>(dib[i] | dib[i + 1] << 8));
  return record;
}

}  // namespace pubserver::testing
