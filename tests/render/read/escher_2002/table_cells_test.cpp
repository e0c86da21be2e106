// How the cells of 2002+ tables align their text upright, read from hand-made Contents
// streams: by the table that names the cells chunk, by each cell's first row and column.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "render/read/escher_2002/table_cells.h"
#include "stream_builder_2002.h"

namespace pubserver {
namespace {

using testing::block;
using testing::Bytes;
using testing::counted;
using testing::nested;

constexpr uint32_t table = 0x10;
constexpr uint32_t cells = 0x63;

// A cell: its blocks as Publisher writes them, rows and columns left out where they are 0.
Bytes cell(uint32_t row, uint32_t column, std::vector<Bytes> more) {
  std::vector<Bytes> fields;
  if (row) fields.push_back(block(0x01, row, 0x20));
  if (row) fields.push_back(block(0x02, row, 0x20));
  if (column) fields.push_back(block(0x03, column, 0x20));
  if (column) fields.push_back(block(0x04, column, 0x20));
  for (Bytes& field : more) fields.push_back(std::move(field));
  fields.push_back(block(0x0a, 0x8ee0, 0x20));  // a margin, as every cell has
  return nested(0, counted(fields));
}
Bytes aligned(uint16_t value) { return {0x07, 0x10, static_cast<unsigned char>(value), 0}; }

// The cells chunk: their count, then their list.
std::vector<Bytes> cell_chunk(const std::vector<Bytes>& listed) {
  return {{0x01, 0x18, static_cast<unsigned char>(listed.size()), 0}, nested(0x02, counted(listed), 0xa0)};
}
// A table chunk naming chunk `cells_id` as its cells.
std::vector<Bytes> table_chunk(uint32_t cells_id) {
  return {block(0x66, 2, 0x20), block(0x67, 2, 0x20), block(0x6b, cells_id, 0x70)};
}

using Alignments = std::vector<std::pair<std::pair<int, int>, TableCell::VerticalAlign>>;
Alignments of(const std::map<uint32_t, std::vector<CellAlignment>>& read, uint32_t id) {
  Alignments out;
  if (const auto found = read.find(id); found != read.end()) {
    for (const CellAlignment& c : found->second) out.push_back({{c.row, c.column}, c.align});
  }
  return out;
}

TEST(TableCells, EachTableGetsTheAlignmentsOfTheCellsItNames) {
  using V = TableCell::VerticalAlign;
  // Chunk 0 is a page; 1 a table of the cells of chunk 3; 2 a table of chunk 4's.
  const Bytes contents = testing::contents_stream_of({
      {0x43, {}},
      {table, table_chunk(3)},
      {table, table_chunk(4)},
      {cells, cell_chunk({cell(0, 0, {aligned(1)}), cell(0, 1, {aligned(1)}), cell(1, 0, {aligned(2)}),
                          cell(1, 1, {aligned(0)})})},
      // No alignment, and one this does not know: nothing to say.
      {cells, cell_chunk({cell(0, 0, {}), cell(0, 1, {aligned(7)})})},
  });
  const auto read = read_table_cell_alignments(contents);
  EXPECT_EQ(of(read, 1), (Alignments{{{0, 0}, V::middle}, {{0, 1}, V::middle}, {{1, 0}, V::bottom}, {{1, 1}, V::top}}));
  EXPECT_EQ(read.count(2), 0u);
  EXPECT_EQ(read.size(), 1u);
}

TEST(TableCells, CellsNoTableNamesOrPastTheLargestTableGiveNothing) {
  const std::vector<Bytes> good = cell_chunk({cell(0, 0, {aligned(1)})});
  std::vector<Bytes> far_row = cell_chunk({cell(5000, 0, {aligned(1)})});
  struct Case {
    const char* name;
    std::vector<testing::ContentsChunk> chunks;
  };
  const Case cases[] = {
      {"a table naming a chunk that is no cells chunk", {{0x43, {}}, {table, table_chunk(0)}, {cells, good}}},
      {"a table naming a chunk the directory lacks", {{0x43, {}}, {table, table_chunk(9)}, {cells, good}}},
      {"cells named by no table", {{0x43, {}}, {0x01, table_chunk(2)}, {cells, good}}},
      {"a cell past the largest table", {{0x43, {}}, {table, table_chunk(2)}, {cells, far_row}}},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(read_table_cell_alignments(testing::contents_stream_of(c.chunks)).empty()) << c.name;
}

}  // namespace
}  // namespace pubserver
