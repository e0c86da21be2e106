// The tables of Publisher 2.0 to 97 documents, read from a Contents stream built here: a
// document, a page, a rectangle that makes libmspub hand the page over, and a table of two
// columns and two rows whose cells hold "A" to "D".
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/read/chunks_2k/contents_chunks.h"
#include "render/read/chunks_2k/tables.h"

namespace pubserver {
namespace {

// Each test changes a field or two of a Fixture, contents() lays that fixture out as bytes, and
// tables() runs them through read_contents_chunks and then read_tables. The expected values are in
// points and relative to the page's centre, while the stream holds EMU from another origin, so the
// tests cover the conversion too. One fixture serves both layouts, Publisher 2.0 and 3.0 to 97,
// which differ in field offsets and in how cell properties are coded. The last test looks at the
// chunk list itself, on which the table reader builds.
constexpr int32_t inch = 914400;       // EMU
// The table's frame runs from 24 to 26 inches here, and is read as x = (24 - 25) * 72 = -72
// points.
constexpr int32_t centre = 25 * inch;  // where the page's centre lies in object coordinates

// The defaults give a table that is read. The counts are written apart from the ends and the
// texts, so a test can make them disagree; one that wants a sound table of another size has to
// change all of them together.
struct Fixture {
  bool publisher_2_0 = false;
  bool rectangle_first = true;  // the rectangle comes before the table in the chunk table
  bool with_rectangle = true;
  uint16_t rotation = 0;
  uint16_t text = 1;  // the table's text; text 0 is a title's
  uint16_t columns = 2;
  uint16_t rows = 2;
  // Each end is measured from the table's own left or top edge, not from the column before, and
  // the last has to reach the far edge: here 2 inches, the width of the frame.
  std::vector<int32_t> column_ends{inch, 2 * inch};
  std::vector<int32_t> row_ends{inch / 2, inch};
  // A form feed ends each text and 0x0f ends each cell, so text 1 starts 8 bytes in and its four
  // cells take 4 bytes each. The cell page in contents() counts on these lengths.
  std::string texts = std::string("Title\r\n\x0c") + "A\r\n\x0f" + "B\r\n\x0f" + "C\r\n\x0f" + "D\r\n\x0f\x0c";
  bool text_beyond_the_stream = false;
  unsigned char cell_page_count = 0;  // 0: as many as there are cells
};

// A little-endian buffer written by absolute offset in any order. Writing past the end fills the
// gap with zeros, so a field that nobody writes reads as 0.
class Bytes {
 public:
  std::vector<unsigned char> out;
  void word_at(size_t at, uint16_t value) {
    grow(at + 2);
    out[at] = static_cast<unsigned char>(value & 0xff);
    out[at + 1] = static_cast<unsigned char>(value >> 8);
  }
  void dword_at(size_t at, uint32_t value) {
    word_at(at, static_cast<uint16_t>(value & 0xffff));
    word_at(at + 2, static_cast<uint16_t>(value >> 16));
  }
  void bytes_at(size_t at, const std::string& bytes) {
    grow(at + bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) out[at + i] = static_cast<unsigned char>(bytes[i]);
  }
  // Growing only ever adds bytes. Code that indexes out directly must call this first, as
  // property_page does.
  void grow(size_t size) {
    if (out.size() < size) out.resize(size, 0);
  }
};

// A property page: entries covering [starts[i], starts[i + 1]), each with its properties.
void property_page(Bytes& b, size_t page, const std::vector<uint32_t>& starts,
                   const std::vector<std::vector<unsigned char>>& properties, unsigned char count) {
  const size_t at = page * 0x200;
  b.grow(at + 0x200);
  // There is one start more than there are entries, the last one closing the last range.
  for (size_t i = 0; i < starts.size(); ++i) b.dword_at(at + 4 * i, starts[i]);
  const size_t entries = properties.size();
  size_t next = 0x1fe;  // properties are kept from the page's end down, at even offsets
  for (size_t i = 0; i < entries; ++i) {
    // Each block is a length byte and its properties, rounded up to an even size: 6 bytes of
    // properties take 8, 11 take 12, and an empty set still takes 2.
    next -= (properties[i].size() + 2) & ~size_t{1};
    // Halving is what lets an offset within the 512-byte page fit one byte, and why blocks have to
    // start at even offsets: the first block of 8 starts at 0x1f6 and is stored as 0xfb.
    b.out[at + 4 * (entries + 1) + i] = static_cast<unsigned char>(next / 2);
    b.out[at + next] = static_cast<unsigned char>(properties[i].size());
    for (size_t k = 0; k < properties[i].size(); ++k) b.out[at + next + 1 + k] = properties[i][k];
  }
  // The count is the page's last byte, which is why the blocks start below 0x1fe. It is passed in
  // rather than taken from the entries, so that it can lie.
  b.out[at + 0x1ff] = count;
}

// The areas have fixed places and must not run into each other: the text header at 0x40, the text
// at 0x80, the chunks at 0x400 with their table right behind (0x580 by default), and the property
// pages 4 and 5 at 0x800 and 0xa00. The pages are written last, so chunks grown past 0x800 would
// be overwritten.
std::vector<unsigned char> contents(const Fixture& f) {
  Bytes b;
  b.word_at(0, 0xace8);
  b.word_at(2, 0x0022);
  b.word_at(4, f.publisher_2_0 ? 0x00c8 : 0x012c);

  // The text and its header.
  constexpr size_t text_header = 0x40;
  constexpr size_t text_start = 0x80;
  const size_t text_end = text_start + f.texts.size();
  b.dword_at(0x12, text_header);
  b.dword_at(text_header + 0x0e, text_start);
  // The false end lies far past the stream, which stops at 0xc00 with the end of page 5.
  b.dword_at(text_header + 0x12, f.text_beyond_the_stream ? 0x7fffff : static_cast<uint32_t>(text_end));
  b.bytes_at(text_start, f.texts);
  constexpr uint16_t character_page = 4, cell_page = 5;
  // Pages go by number, in units of 0x200 bytes, and each pair of words holds a page and the
  // number after it.
  b.word_at(text_header + 0x16, character_page);
  b.word_at(text_header + 0x18, character_page + 1);
  b.word_at(text_header + 0x1a, cell_page);
  b.word_at(text_header + 0x1c, cell_page + 1);

  // Chunks from 0x400 on, the table after them.
  struct Chunk {
    uint16_t id, parent;
    std::function<void(size_t)> write;
    size_t size;
  };
  const bool v2 = f.publisher_2_0;
  // Publisher 2.0 has no rotation word, so its frame starts 2 bytes earlier and the fixture's
  // rotation is not written for it. The other fields move by differing amounts, hence an offset
  // for each layout.
  auto table_chunk = [&](size_t at) {
    b.word_at(at, 0x01);
    const size_t frame = at + (v2 ? 4 : 6);
    if (!v2) b.word_at(at + 4, f.rotation);
    b.dword_at(frame, static_cast<uint32_t>(centre - inch));
    b.dword_at(frame + 4, static_cast<uint32_t>(centre - inch / 2));
    b.dword_at(frame + 8, static_cast<uint32_t>(centre + inch));
    b.dword_at(frame + 12, static_cast<uint32_t>(centre + inch / 2));
    b.word_at(at + (v2 ? 0x2e : 0x46), f.text);
    b.word_at(at + (v2 ? 0x32 : 0x4a), f.columns);
    b.word_at(at + (v2 ? 0x34 : 0x50), f.rows);
    size_t record = at + (v2 ? 0x4a : 0x6a);
    // Column records come first and row records follow without a gap, 14 bytes each. With two of
    // each in the later layout they fill 0x6a to 0xa2 of the chunk's 0x100 bytes.
    for (const auto* ends : {&f.column_ends, &f.row_ends}) {
      for (int32_t end : *ends) {
        b.dword_at(record, static_cast<uint32_t>(end));
        b.word_at(record + 12, 0xffff);
        record += 14;
      }
    }
  };
  std::vector<Chunk> chunks = {
      {0x100, 0xff, [&](size_t at) { b.word_at(at, 0x15); }, 0x20},
      {0x120, 0x100, [&](size_t at) { b.word_at(at, 0x14); }, 0x20},
  };
  const Chunk rectangle{0x121, 0x120, [&](size_t at) { b.word_at(at, 0x05); }, 0x40};
  const Chunk table{0x122, 0x120, table_chunk, 0x100};
  // The order in this list is the order both of the data and of the chunk table; the ids stay the
  // same, so only the position tells what lies behind.
  if (f.with_rectangle && f.rectangle_first) chunks.push_back(rectangle);
  chunks.push_back(table);
  if (f.with_rectangle && !f.rectangle_first) chunks.push_back(rectangle);
  size_t at = 0x400;
  std::vector<size_t> offsets;
  for (const Chunk& chunk : chunks) {
    offsets.push_back(at);
    chunk.write(at);
    // The declared size sets the distance to the next chunk, whatever the writer filled; the rest
    // stays zero.
    at += chunk.size;
  }
  const size_t table_at = at;
  b.dword_at(0x16, static_cast<uint32_t>(table_at));
  b.word_at(table_at, static_cast<uint16_t>(chunks.size()));
  for (size_t i = 0; i < chunks.size(); ++i) {
    // Entries of 10 bytes follow the 2-byte count; the first word of each is left at 0.
    const size_t entry = table_at + 2 + 10 * i;
    b.word_at(entry + 2, chunks[i].id);
    b.word_at(entry + 4, chunks[i].parent);
    b.dword_at(entry + 6, static_cast<uint32_t>(offsets[i]));
  }

  // Characters: the whole text bold at 20 points (10 + 20 half points).
  property_page(b, character_page, {static_cast<uint32_t>(text_start), static_cast<uint32_t>(text_end)}, {{0x01, 0, 0, 0, 20, 0}},
                1);
  // Cells: A filled with #204060, B with a thin black left border and a 2-point red top one.
  const uint32_t a = text_start + 8;  // past "Title\r\n\x0c"
  std::vector<unsigned char> filled(v2 ? 5 : 11, 0);
  std::vector<unsigned char> bordered(v2 ? 18 : 28, 0);
  if (v2) {
    filled[2] = 0x02;  // fixed colour 2, red
    filled[4] = 2;
    bordered[14] = 0x81;  // left, colour 0: black
    bordered[16] = 0x02;  // top, two points
    bordered[17] = 0x02;  // red
  } else {
    // The colour's bytes stand in the order red, green, blue.
    filled[2] = 0x20, filled[3] = 0x40, filled[4] = 0x60, filled[5] = 0x20;
    filled[10] = 2;
    bordered[20] = 0x81;
    bordered[26] = 0x02;
    bordered[27] = 0x02;
  }
  property_page(b, cell_page, {a, a + 4, a + 8, a + 12, a + 16}, {filled, bordered, {}, {}},
                f.cell_page_count ? f.cell_page_count : 4);
  return b.out;
}

// An empty result means either that the chunks could not be read or that no table was, and the
// tests for tables left out accept both.
std::vector<TableOnPage> tables(const Fixture& f, bool text_in_contents = true) {
  const auto chunks = read_contents_chunks(contents(f), text_in_contents);
  if (!chunks) return {};
  return read_tables(*chunks);
}

std::string cell_text(const TableCell& cell) {
  std::string text;
  for (const Paragraph& paragraph : cell.text.paragraphs) {
    for (const TextRun& run : paragraph.runs) text += run.text;
  }
  return text;
}

TEST(ChunkTables, TheGridCellsAndTheirFormattingAreReadInBothLayouts) {
  for (const bool publisher_2_0 : {false, true}) {
    SCOPED_TRACE(publisher_2_0 ? "Publisher 2.0" : "Publisher 97");
    Fixture f;
    f.publisher_2_0 = publisher_2_0;
    const auto read = tables(f);
    ASSERT_EQ(read.size(), 1u);
    const TableOnPage& placed = read[0];
    EXPECT_EQ(placed.page, 0x120);
    EXPECT_FALSE(placed.behind) << "the rectangle comes first";
    const Table& table = placed.table;
    EXPECT_DOUBLE_EQ(table.box.x, -72);
    EXPECT_DOUBLE_EQ(table.box.y, -36);
    EXPECT_DOUBLE_EQ(table.box.width, 144);
    EXPECT_DOUBLE_EQ(table.box.height, 72);
    EXPECT_EQ(table.column_widths, (std::vector<double>{72, 72}));
    EXPECT_EQ(table.row_heights, (std::vector<double>{36, 36}));
    ASSERT_EQ(table.cells.size(), 4u);
    const char* const texts[] = {"A", "B", "C", "D"};
    // Cells come row by row: the third, "C", is at row 1, column 0.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(cell_text(table.cells[i]), texts[i]);
      EXPECT_EQ(table.cells[i].row, i / 2);
      EXPECT_EQ(table.cells[i].column, i % 2);
    }
    const TextRun& run = table.cells[0].text.paragraphs.at(0).runs.at(0);
    EXPECT_TRUE(run.style.bold);
    EXPECT_EQ(run.style.size_points, std::optional<double>(20));

    ASSERT_TRUE(table.cells[0].background);
    if (publisher_2_0) {
      EXPECT_EQ(*table.cells[0].background, (Rgb{1, 0, 0}));
    } else {
      EXPECT_EQ(*table.cells[0].background, (Rgb{0x20 / 255.0, 0x40 / 255.0, 0x60 / 255.0}));
    }
    for (const CellBorder& border : table.cells[0].borders) EXPECT_EQ(border.width, 0);
    const auto& borders = table.cells[1].borders;  // left, right, top, bottom
    EXPECT_FALSE(table.cells[1].background);
    EXPECT_DOUBLE_EQ(borders[0].width, 0.5) << "the thinnest line";
    EXPECT_EQ(borders[0].colour, (Rgb{0, 0, 0}));
    EXPECT_DOUBLE_EQ(borders[2].width, 2);
    EXPECT_EQ(borders[2].colour, (Rgb{1, 0, 0}));
    EXPECT_EQ(borders[1].width, 0);
    EXPECT_EQ(borders[3].width, 0);
  }
}

TEST(ChunkTables, ATableBeforeEverythingElseOnItsPageLiesBehind) {
  Fixture f;
  f.rectangle_first = false;
  const auto read = tables(f);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(read[0].behind);
}

TEST(ChunkTables, DamagedCellPropertiesLeaveTheCellsPlain) {
  Fixture f;
  // 200 entries would need 4 * 201 bytes of starts and 200 of offsets, 1004 in a page of 512. The
  // text must survive although the formatting is dropped.
  f.cell_page_count = 200;  // more entries than the page can hold
  const auto read = tables(f);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(cell_text(read[0].table.cells[3]), "D");
  EXPECT_FALSE(read[0].table.cells[0].background);
  EXPECT_EQ(read[0].table.cells[1].borders[0].width, 0);
}

TEST(ChunkTables, WhatCannotBeReadWholeIsLeftOut) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> change;
    bool text_in_contents = true;
  };
  const Case cases[] = {
      {"more cells than the text holds", [](Fixture& f) { f.rows = 3, f.row_ends = {inch / 3, inch * 2 / 3, inch}; }},
      {"fewer cells than the text holds", [](Fixture& f) { f.texts.insert(f.texts.size() - 1, "E\r\n\x0f"); }},
      {"columns that end before they begin", [](Fixture& f) { f.column_ends = {inch, inch / 2}; }},
      {"columns short of the table's edge", [](Fixture& f) { f.column_ends = {inch / 2, inch}; }},
      {"more columns than the chunk holds", [](Fixture& f) { f.columns = 40; }},
      {"no rows", [](Fixture& f) { f.rows = 0; }},
      {"a text the document does not have", [](Fixture& f) { f.text = 7; }},
      {"a text area beyond the stream", [](Fixture& f) { f.text_beyond_the_stream = true; }},
      {"a turned table", [](Fixture& f) { f.rotation = 900; }},
      {"a page libmspub does not hand over", [](Fixture& f) { f.with_rectangle = false; }},
      {"text kept in a stream of its own", [](Fixture&) {}, false},
  };
  // Each case starts from a fresh fixture with one fault. The 40 columns, for example, would need
  // 42 records or 588 bytes, where the chunk has 150 left after 0x6a.
  for (const Case& c : cases) {
    Fixture f;
    c.change(f);
    EXPECT_TRUE(tables(f, c.text_in_contents).empty()) << c.name;
  }
}

TEST(ContentsChunks, ChunksRunToWhatComesNextAndPagesAreFoundThroughGroups) {
  const auto read = read_contents_chunks(contents(Fixture{}), true);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->version, PublisherVersion::v3_0_to_97);
  const ContentsChunk* table = read->find(0x122);
  ASSERT_TRUE(table);
  // By default the table is the last chunk, so its end comes from the chunk table that starts
  // right behind it.
  EXPECT_EQ(table->end, table->offset + 0x100) << "up to the next chunk";
  ASSERT_TRUE(read->page_of(*table));
  EXPECT_EQ(read->page_of(*table)->id, 0x120);
  EXPECT_EQ(read->handed_over, std::vector<uint16_t>{0x120});
  EXPECT_TRUE(read->is_written(0x120));
  EXPECT_FALSE(read->is_written(0x100));
}

}  // namespace
}  // namespace pubserver
