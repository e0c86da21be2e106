#include "tables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "colour.h"
#include "common/unicode.h"
#include "render/read/library_parse/text_cleanup.h"

namespace pubserver {

namespace {

// Far more columns or rows than Publisher allows in a table, and tables than a document holds.
constexpr std::size_t max_columns_or_rows = 128;
constexpr std::size_t max_tables = 256;

constexpr unsigned char shape_text_end = 0x0c;
constexpr unsigned char cell_end = 0x0f;

// Where the chunk's fields lie: Publisher 2.0 writes the same fields closer together.
struct Layout {
  std::size_t frame;       // four signed EMU: left, top, right, bottom
  std::size_t text;        // which text of the document, counted from 0
  std::size_t columns;
  std::size_t rows;
  std::size_t dimensions;  // per column, then per row: end, (unknown), size, flags
};
constexpr Layout layout_2_0{0x04, 0x2e, 0x32, 0x34, 0x4a};
constexpr Layout layout_since_3_0{0x06, 0x46, 0x4a, 0x50, 0x6a};
constexpr std::size_t dimension_bytes = 14;

// The text of the document: where it lies in the stream, and the property pages (0x200
// bytes each, numbered from the stream's start) of its characters and of its table cells.
struct TextArea {
  std::size_t start = 0;
  std::size_t end = 0;
  unsigned character_pages_begin = 0;
  unsigned character_pages_end = 0;
  unsigned cell_pages_begin = 0;
  unsigned cell_pages_end = 0;
};

std::optional<TextArea> read_text_area(const ByteReader& in) {
  if (!in.has(0x12, 4)) return std::nullopt;
  const std::size_t header = in.dword(0x12);
  if (!in.has(header, 0x1e)) return std::nullopt;
  TextArea area;
  area.start = in.dword(header + 0x0e);
  area.end = in.dword(header + 0x12);
  area.character_pages_begin = in.word(header + 0x16);
  area.character_pages_end = in.word(header + 0x18);
  // The paragraph pages come between; then the cell pages.
  area.cell_pages_begin = in.word(header + 0x1a);
  area.cell_pages_end = in.word(header + 0x1c);
  if (area.start > area.end || !in.has(area.start, area.end - area.start)) return std::nullopt;
  return area;
}

// One entry of a property page: the characters [start, end) of the stream, and their
// properties as stored (the bytes left out at the end are zero).
struct PropertyRun {
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<unsigned char> properties;
  unsigned char at(std::size_t i) const { return i < properties.size() ? properties[i] : 0; }
  uint32_t dword_at(std::size_t i) const {
    return at(i) | (at(i + 1) << 8) | (at(i + 2) << 16) | (static_cast<uint32_t>(at(i + 3)) << 24);
  }
};

// A page: a count in its last byte; that many + 1 offsets; one byte per entry naming where,
// in words from the page's start, its properties lie (0: none), each a length and the bytes.
std::vector<PropertyRun> read_property_pages(const ByteReader& in, unsigned begin, unsigned end) {
  constexpr std::size_t page_bytes = 0x200;
  std::vector<PropertyRun> runs;
  for (unsigned page = begin; page < end; ++page) {
    const std::size_t at = std::size_t{page} * page_bytes;
    if (!in.has(at, page_bytes)) return {};
    const std::size_t count = in.byte(at + page_bytes - 1);
    const std::size_t indices = at + 4 * (count + 1);
    if (indices + count > at + page_bytes - 1) return {};
    for (std::size_t i = 0; i < count; ++i) {
      PropertyRun run{in.dword(at + 4 * i), in.dword(at + 4 * (i + 1)), {}};
      const std::size_t properties = at + 2 * std::size_t{in.byte(indices + i)};
      if (properties != at) {
        const std::size_t length = in.byte(properties);
        if (properties + 1 + length > at + page_bytes - 1) return {};
        for (std::size_t b = 0; b < length; ++b) run.properties.push_back(in.byte(properties + 1 + b));
      }
      runs.push_back(std::move(run));
    }
  }
  std::stable_sort(runs.begin(), runs.end(), [](const PropertyRun& a, const PropertyRun& b) { return a.start < b.start; });
  return runs;
}

// `runs` in the order of their starts.
const PropertyRun* run_at(const std::vector<PropertyRun>& runs, std::size_t offset) {
  auto after = std::upper_bound(runs.begin(), runs.end(), offset,
                                [](std::size_t value, const PropertyRun& run) { return value < run.start; });
  if (after == runs.begin()) return nullptr;
  const PropertyRun& run = *std::prev(after);
  return offset < run.end ? &run : nullptr;
}

// Characters: bold and italic bits, the size as half points from 10, underline, colour.
SpanStyle span_style(const PropertyRun* run) {
  SpanStyle style;
  style.size_points = 10;
  if (!run) return style;
  const std::size_t length = run->properties.size();
  style.bold = run->at(0) & 0x1;
  style.italic = run->at(0) & 0x2;
  if (length >= 5) {
    const int half_points = length >= 6 ? static_cast<int16_t>(run->at(4) | (run->at(5) << 8)) : static_cast<int8_t>(run->at(4));
    style.size_points = std::clamp(10 + half_points / 2.0, 1.0, 1000.0);
  }
  if (run->at(8) & 0x1) style.underline = SpanStyle::Underline::single;
  if (length >= 16) style.colour = colour_reference(run->dword_at(0x0c)).value_or(Rgb{});
  return style;
}

// A line's width byte, in points: quarter points, or past 0x81 a finer scale; 0x81 itself is
// the thinnest line, drawn as the thinnest line of shapes is.
double line_width_points(unsigned char width) {
  constexpr double thinnest_line = 0.5;
  if (width == 0x81) return thinnest_line;
  const int quarters = width > 0x81 ? ((width - 0x81) / 3) * 4 + (width - 0x81) % 3 + 1 : width * 4;
  return quarters / 4.0;
}

// A cell's fill and borders. 3.0 and 97: fill colour (4 bytes) at 2, fill kind at 10, then
// from 20 the borders left, top, right, bottom, 6 bytes each (width, colour). 2.0: the same
// with one-byte colours: fill colour at 2, kind at 4, borders from 14, 2 bytes each.
void read_cell_style(const PropertyRun* run, bool publisher_2_0, TableCell& cell) {
  if (!run) return;
  constexpr unsigned char solid_fill = 2;
  const unsigned char kind = run->at(publisher_2_0 ? 4 : 10);
  if (kind == solid_fill) {
    cell.background = publisher_2_0 ? fixed_colour(run->at(2)) : colour_reference(run->dword_at(2));
  }
  // TableCell's borders are left, right, top, bottom.
  constexpr std::array<std::size_t, 4> stored_order{0, 2, 1, 3};
  for (std::size_t side = 0; side < 4; ++side) {
    const std::size_t at = publisher_2_0 ? 14 + 2 * stored_order[side] : 20 + 6 * stored_order[side];
    const unsigned char width = run->at(at);
    if (width == 0) continue;
    const auto colour = publisher_2_0 ? fixed_colour(run->at(at + 1)) : colour_reference(run->dword_at(at + 1));
    if (!colour) continue;
    cell.borders[side] = {line_width_points(width), *colour};
  }
}

// Windows-1252, the code page of these documents' text.
std::string utf8_from_1252(unsigned char c) {
  static constexpr char16_t high[32] = {
      0x20ac, 0xfffd, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xfffd, 0x017d, 0xfffd, 0xfffd, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
      0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0xfffd, 0x017e, 0x0178};
  const char16_t unit = c >= 0x80 && c < 0xa0 ? high[c - 0x80] : static_cast<char16_t>(c);
  return tarvoke::utf8_from_utf16(std::u16string_view(&unit, 1));
}

// The text of one cell, [start, end) of the stream: paragraphs end with CR LF.
TextFlow cell_text(const ByteReader& in, std::size_t start, std::size_t end, const std::vector<PropertyRun>& characters) {
  TextFlow flow;
  bool paragraph_open = false;
  for (std::size_t at = start; at < end; ++at) {
    const unsigned char c = in.byte(at);
    const SpanStyle style = span_style(run_at(characters, at));
    if (!paragraph_open) {
      flow.paragraphs.push_back({ParagraphStyle{}, {}, style, std::nullopt});
      paragraph_open = true;
    }
    if (c == 0x0d) {
      if (at + 1 < end && in.byte(at + 1) == 0x0a) {
        ++at;
        paragraph_open = false;
      }
      continue;
    }
    // A vertical tab breaks the line within the paragraph.
    flow.append(style, clean_text(c == 0x0b ? std::string("\n") : utf8_from_1252(c)));
  }
  return flow;
}

// The [start, end) of each text of the document: texts end with 0x0C.
std::vector<std::pair<std::size_t, std::size_t>> shape_texts(const ByteReader& in, const TextArea& area) {
  std::vector<std::pair<std::size_t, std::size_t>> texts;
  std::size_t start = area.start;
  for (std::size_t at = area.start; at < area.end; ++at) {
    if (in.byte(at) != shape_text_end) continue;
    texts.emplace_back(start, at);
    start = at + 1;
  }
  return texts;
}

// Columns' widths or rows' heights, from where each ends; nothing when they do not follow
// one another to the table's edge (`extent`, EMU). A size's last word only says whether the
// size was set or grew to fit the text.
std::optional<std::vector<double>> read_dimensions(const ByteReader& in, std::size_t at, std::size_t count, int64_t extent) {
  constexpr int64_t tolerance = 12700;  // a point
  std::vector<double> sizes;
  int64_t previous_end = 0;
  for (std::size_t i = 0; i < count; ++i, at += dimension_bytes) {
    const int64_t end = in.signed_dword(at);
    if (end <= previous_end) return std::nullopt;
    sizes.push_back(static_cast<double>(end - previous_end) / emu_per_point);
    previous_end = end;
  }
  if (previous_end < extent - tolerance || previous_end > extent + tolerance) return std::nullopt;
  return sizes;
}

std::optional<TableOnPage> read_table(const ContentsChunks& contents, const ContentsChunk& chunk,
                                      const std::vector<std::pair<std::size_t, std::size_t>>& texts,
                                      const std::vector<PropertyRun>& characters, const std::vector<PropertyRun>& cells,
                                      double origin_emu) {
  const ByteReader in(contents.bytes);
  const Layout& layout = contents.publisher_2_0() ? layout_2_0 : layout_since_3_0;
  if (chunk.end < chunk.offset + layout.dimensions) return std::nullopt;
  // Publisher 3.0 and 97 keep a turn in the word before the frame; a table is never turned.
  if (!contents.publisher_2_0() && in.word(chunk.offset + 4) != 0) return std::nullopt;
  const std::size_t columns = in.word(chunk.offset + layout.columns);
  const std::size_t rows = in.word(chunk.offset + layout.rows);
  if (columns == 0 || rows == 0 || columns > max_columns_or_rows || rows > max_columns_or_rows) return std::nullopt;
  if (chunk.end - chunk.offset < layout.dimensions + (columns + rows) * dimension_bytes) return std::nullopt;

  const auto place = object_place(contents, chunk, layout.frame);
  if (!place) return std::nullopt;
  TableOnPage placed;
  placed.chunk = place->chunk;
  placed.page = place->page;
  placed.behind = place->behind;
  placed.order = place->order;
  Table& table = placed.table;
  const int64_t left = place->left, top = place->top, right = place->right, bottom = place->bottom;
  table.box = {(static_cast<double>(left) - origin_emu) / emu_per_point, (static_cast<double>(top) - origin_emu) / emu_per_point,
               static_cast<double>(right - left) / emu_per_point, static_cast<double>(bottom - top) / emu_per_point};
  const std::size_t dimensions = chunk.offset + layout.dimensions;
  auto widths = read_dimensions(in, dimensions, columns, right - left);
  auto heights = read_dimensions(in, dimensions + columns * dimension_bytes, rows, bottom - top);
  if (!widths || !heights) return std::nullopt;
  table.column_widths = std::move(*widths);
  table.row_heights = std::move(*heights);

  // The cells' text, row by row; each cell's text ends with 0x0F.
  const std::size_t text = in.word(chunk.offset + layout.text);
  if (text >= texts.size()) return std::nullopt;
  std::size_t start = texts[text].first;
  for (std::size_t at = start; at < texts[text].second && table.cells.size() <= columns * rows; ++at) {
    if (in.byte(at) != cell_end) continue;
    TableCell cell;
    cell.row = static_cast<int>(table.cells.size() / columns);
    cell.column = static_cast<int>(table.cells.size() % columns);
    cell.text = cell_text(in, start, at, characters);
    read_cell_style(run_at(cells, at), contents.publisher_2_0(), cell);
    table.cells.push_back(std::move(cell));
    start = at + 1;
  }
  // Text that does not make up the table's cells is not this table's.
  if (table.cells.size() != columns * rows) return std::nullopt;
  return placed;
}

}  // namespace

std::vector<TableOnPage> read_tables(const ContentsChunks& contents) {
  if (!contents.text_in_contents) return {};
  if (std::none_of(contents.chunks.begin(), contents.chunks.end(), [](const ContentsChunk& c) { return c.type == table_chunk; })) {
    return {};
  }
  const ByteReader in(contents.bytes);
  const auto area = read_text_area(in);
  if (!area) return {};
  const auto texts = shape_texts(in, *area);
  const auto characters = read_property_pages(in, area->character_pages_begin, area->character_pages_end);
  const auto cells = read_property_pages(in, area->cell_pages_begin, area->cell_pages_end);

  const double origin_emu = coordinate_origin_emu(contents);

  std::vector<TableOnPage> tables;
  std::size_t tried = 0;
  for (const ContentsChunk& chunk : contents.chunks) {
    if (chunk.type != table_chunk || ++tried > max_tables) continue;
    if (auto table = read_table(contents, chunk, texts, characters, cells, origin_emu)) {
      tables.push_back(std::move(*table));
    }
  }
  return tables;
}

}  // namespace pubserver
