// What the chunk table of a Publisher 2.0 to 2000 "Contents" stream says of pages and objects
// libmspub misreads: the background page, the pages' order, the autoshapes' fields (3.0 and
// 97) and the pictures in groups, from streams the tests build.
#include <gtest/gtest.h>

#include "contents_builder.h"
#include "render/read/chunks_2k/autoshapes.h"
#include "render/read/chunks_2k/document_pages.h"
#include "render/read/chunks_2k/grouped_pictures.h"

namespace pubserver {
namespace {

// A Contents stream of Publisher 2.0 to 2000, from a list of its chunks.
struct ChunkSpec {
  uint16_t id;
  uint16_t parent;
  uint16_t type;
  uint16_t background = 0;  // for a document chunk: the page it names as the background
  std::vector<uint16_t> listed_pages = {};  // for a document chunk: the list that ends it
  size_t length = 16;                       // an autoshape's bytes count up from its start
};

std::vector<unsigned char> contents_2k(const std::vector<ChunkSpec>& chunks, uint16_t version = 0x22) {
  testing::ContentsBuilder out(0x12c);
  out.word(2, version);
  for (const ChunkSpec& chunk : chunks) {
    const size_t at = out.chunk(chunk.id, chunk.parent, chunk.type, chunk.length);
    if (chunk.type == autoshape_chunk) {
      for (size_t i = 2; i < chunk.length; ++i) out.byte(at + i, static_cast<unsigned char>(i));
    }
    out.word(at + 8, chunk.background);
    if (!chunk.listed_pages.empty()) {
      const size_t list = at + chunk.length;
      const auto count = static_cast<uint16_t>(chunk.listed_pages.size());
      out.word(list, count);
      out.word(list + 2, count);
      out.word(list + 4, 2);
      out.dword(list + 6, 0);
      for (size_t i = 0; i < count; ++i) out.word(list + 10 + 2 * i, chunk.listed_pages[i]);
    }
  }
  return out.finish();
}

std::optional<DocumentPages> document_pages(const std::vector<unsigned char>& contents) {
  const auto read = read_contents_chunks(contents, false);
  return read ? read_document_pages(*read) : std::nullopt;
}

std::optional<uint32_t> background_page(const std::vector<unsigned char>& contents) {
  const auto pages = document_pages(contents);
  return pages ? pages->background : std::nullopt;
}

TEST(BackgroundPage, IsFoundAmongThePagesLibmspubHandsOverAndNowhereElse) {
  constexpr uint16_t page = 0x14, document = 0x15, shape = 0x05, picture = 0x02;
  // Pages 0x120 and 0x130 hold objects; 0x125 holds none (libmspub hands it not over); the
  // document names 0x130 as its background.
  const std::vector<ChunkSpec> document_chunks = {
      {0x100, 0xff, document, 0x130}, {0x130, 0x100, page}, {0x120, 0x100, page}, {0x125, 0x100, page},
      {0x200, 0x120, shape},          {0x201, 0x130, picture}};
  EXPECT_EQ(background_page(contents_2k(document_chunks)), std::optional<uint32_t>(0x130));

  struct Case {
    const char* name;
    std::vector<unsigned char> contents;
  };
  std::vector<ChunkSpec> no_objects = document_chunks;
  no_objects.pop_back();
  std::vector<ChunkSpec> two_documents = document_chunks;
  two_documents.push_back({0x101, 0xff, document, 0x120});
  std::vector<ChunkSpec> set_aside = document_chunks;
  for (ChunkSpec& chunk : set_aside) {
    if (chunk.id == 0x130) chunk.id = 0x109;
    if (chunk.parent == 0x130) chunk.parent = 0x109;
    if (chunk.type == document) chunk.background = 0x109;
  }
  std::vector<unsigned char> truncated = contents_2k(document_chunks);
  truncated.resize(truncated.size() - 5);
  std::vector<unsigned char> table_beyond_end = contents_2k(document_chunks);
  table_beyond_end[0x19] = 0x7f;
  const Case cases[] = {
      {"a background page without objects", contents_2k(no_objects)},
      {"Publisher 2002's Contents", contents_2k(document_chunks, 0x2c)},
      {"two document chunks", contents_2k(two_documents)},
      {"a background page libmspub sets aside", contents_2k(set_aside)},
      {"a chunk table cut short", truncated},
      {"a chunk table beyond the end", table_beyond_end},
      {"a header cut short", std::vector<unsigned char>{0xe8, 0xac, 0x22, 0x00}},
      {"nothing", {}},
  };
  for (const Case& c : cases) EXPECT_FALSE(background_page(c.contents)) << c.name;
}

// libmspub hands pages over in the order of their ids; the document's list, after Publisher's
// own two pages, gives their order. Pages it does not place follow in libmspub's order.
TEST(DocumentPages, ComeInTheOrderTheDocumentListsThem) {
  constexpr uint16_t page = 0x14, document = 0x15, shape = 0x05;
  auto contents = [&](std::vector<uint16_t> listed) {
    // Pages 0x110, 0x120, 0x130 and 0x140 hold objects, so libmspub hands them over in that
    // order; 0x100 and 0x101 are Publisher's own and hold nothing.
    return contents_2k({{0x200, 0xff, document, 0x999, std::move(listed)},
                        {0x100, 0x200, page},
                        {0x101, 0x200, page},
                        {0x110, 0x200, page},
                        {0x120, 0x200, page},
                        {0x130, 0x200, page},
                        {0x140, 0x200, page},
                        {0x111, 0x110, shape},
                        {0x121, 0x120, shape},
                        {0x131, 0x130, shape},
                        {0x141, 0x140, shape}});
  };
  struct Case {
    const char* name;
    std::vector<uint16_t> listed;
    std::vector<uint32_t> order;  // empty: libmspub's own order
  };
  const Case cases[] = {
      {"listed in reverse", {0x100, 0x101, 0x140, 0x130, 0x120, 0x110}, {0x140, 0x130, 0x120, 0x110}},
      {"Publisher's own pages and one more after the pages", {0x100, 0x101, 0x130, 0x110, 0x120, 0x140, 0x102},
       {0x130, 0x110, 0x120, 0x140}},
      {"a page not listed follows the listed ones", {0x100, 0x101, 0x140, 0x120}, {0x140, 0x120, 0x110, 0x130}},
      {"a page listed twice counts once", {0x100, 0x101, 0x130, 0x130, 0x110}, {0x130, 0x110, 0x120, 0x140}},
      {"a page among Publisher's own two is not placed by them", {0x140, 0x101, 0x120, 0x110},
       {0x120, 0x110, 0x130, 0x140}},
      {"ids that name no page handed over", {0x100, 0x101, 0x777, 0x130}, {0x130, 0x110, 0x120, 0x140}},
      {"already in id order", {0x100, 0x101, 0x110, 0x120, 0x130, 0x140}, {}},
      {"no list", {}, {}},
  };
  for (const Case& c : cases) {
    const auto read = read_contents_chunks(contents(c.listed), false);
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(read->handed_over, (std::vector<uint16_t>{0x110, 0x120, 0x130, 0x140})) << c.name;
    const auto pages = read_document_pages(*read);
    ASSERT_TRUE(pages) << c.name;
    EXPECT_EQ(pages->order, c.order) << c.name;
  }

  // A list whose header claims more ids than the chunk holds is no list.
  std::vector<unsigned char> lying = contents({0x100, 0x101, 0x140, 0x130});
  const auto table = static_cast<size_t>(lying[0x16] | (lying[0x17] << 8));
  for (size_t at = 0x20; at + 10 <= table; at += 2) {
    if (lying[at] == 4 && lying[at + 2] == 4 && lying[at + 4] == 2) {
      lying[at] = lying[at + 2] = 9;
      break;
    }
  }
  const auto pages = document_pages(lying);
  ASSERT_TRUE(pages);
  EXPECT_TRUE(pages->order.empty());
}

// Publisher 3.0 and 97 keep an autoshape's kind and flips at 0x29 and 0x2b; libmspub reads
// them at 0x31 and 0x33. Only autoshape chunks long enough to hold both places change.
TEST(Autoshapes, KindAndFlipsAreCopiedToWhereLibmspubReadsThem) {
  constexpr uint16_t page = 0x14, document = 0x15, autoshape = 0x06, rectangle = 0x05;
  struct Case {
    const char* name;
    uint16_t type;
    size_t length;
    bool changed;
  };
  const Case cases[] = {
      {"an autoshape of Publisher 97", autoshape, 53, true},
      {"an autoshape just long enough", autoshape, 0x34, true},
      {"an autoshape ending before the flips' place", autoshape, 0x33, false},
      {"an autoshape of Publisher 2.0", autoshape, 41, false},
      {"a rectangle", rectangle, 53, false},
  };
  for (const Case& c : cases) {
    const auto contents = read_contents_chunks(contents_2k(
        {{0x100, 0xff, document}, {0x110, 0x100, page}, {0x111, 0x110, c.type, 0, {}, c.length}}), false);
    ASSERT_TRUE(contents) << c.name;
    std::vector<unsigned char> moved = contents->bytes;
    EXPECT_EQ(put_autoshapes_where_libmspub_reads_them(*contents, moved), c.changed) << c.name;
    std::vector<unsigned char> expected = contents->bytes;
    if (c.changed) {
      const size_t shape = contents->chunks.back().offset;
      expected[shape + 0x31] = 0x29;
      expected[shape + 0x33] = 0x2b;
    }
    EXPECT_EQ(moved, expected) << c.name;
  }
}

// libmspub passes over pictures in groups; each is made a child of the page above its groups.
TEST(GroupedPictures, BecomeChildrenOfThePageAboveTheirGroups) {
  constexpr uint16_t page = 0x14, document = 0x15, group = 0x0f, picture = 0x02, text = 0x08;
  struct Case {
    const char* name;
    std::vector<ChunkSpec> chunks;  // the last one is the picture looked at
    std::optional<uint16_t> parent;     // its parent afterwards; nothing: unchanged
  };
  const ChunkSpec doc{0x100, 0xff, document}, first_page{0x110, 0x100, page};
  const Case cases[] = {
      {"in a group on a page", {doc, first_page, {0x120, 0x110, group}, {0x121, 0x120, picture}}, 0x110},
      {"in a group in a group",
       {doc, first_page, {0x120, 0x110, group}, {0x122, 0x120, group}, {0x123, 0x122, picture}},
       0x110},
      {"on the page itself", {doc, first_page, {0x121, 0x110, picture}}, std::nullopt},
      {"in a group that is in a text box",
       {doc, first_page, {0x130, 0x110, text}, {0x120, 0x130, group}, {0x121, 0x120, picture}},
       std::nullopt},
      {"in groups that hold each other",
       {doc, first_page, {0x120, 0x122, group}, {0x122, 0x120, group}, {0x121, 0x120, picture}},
       std::nullopt},
      {"in a group whose parent is missing", {doc, first_page, {0x120, 0x555, group}, {0x121, 0x120, picture}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    const auto contents = read_contents_chunks(contents_2k(c.chunks), false);
    ASSERT_TRUE(contents) << c.name;
    std::vector<unsigned char> lifted = contents->bytes;
    EXPECT_EQ(lift_grouped_pictures(*contents, lifted), c.parent.has_value()) << c.name;
    const auto reread = read_contents_chunks(lifted, false);
    ASSERT_TRUE(reread) << c.name;
    EXPECT_EQ(reread->chunks.back().parent, c.parent.value_or(c.chunks.back().parent)) << c.name;
    // Nothing else changes.
    lifted[contents->chunks.back().entry + 4] = contents->bytes[contents->chunks.back().entry + 4];
    lifted[contents->chunks.back().entry + 5] = contents->bytes[contents->chunks.back().entry + 5];
    EXPECT_EQ(lifted, contents->bytes) << c.name;
  }
}

// A listed page that holds only a table, which libmspub passes by, is written by the painter
// after libmspub's pages, and placed in the document's order among them.
TEST(DocumentPages, PagesHoldingOnlyATableAreWrittenToo) {
  constexpr uint16_t page = 0x14, document = 0x15, shape = 0x05, table = 0x01;
  struct Case {
    const char* name;
    uint16_t table_page;  // the page the table is on
    std::vector<uint16_t> listed;
    bool of_our_own;
    std::vector<uint32_t> order;
  };
  const Case cases[] = {
      {"listed between two pages", 0x120, {0x100, 0x101, 0x110, 0x120, 0x130}, true, {0x110, 0x120, 0x130}},
      {"listed last", 0x120, {0x100, 0x101, 0x110, 0x130, 0x120}, true, {}},
      {"not listed", 0x120, {0x100, 0x101, 0x110, 0x130}, false, {}},
      {"among Publisher's own two", 0x120, {0x120, 0x101, 0x110, 0x130}, false, {}},
      {"on a page libmspub sets aside", 0x109, {0x100, 0x101, 0x110, 0x109, 0x130}, false, {}},
  };
  for (const Case& c : cases) {
    // Pages 0x110 and 0x130 hold shapes; the table's page holds nothing else.
    const auto read = read_contents_chunks(contents_2k({{0x200, 0xff, document, 0x999, c.listed},
                                                           {0x110, 0x200, page},
                                                           {c.table_page, 0x200, page},
                                                           {0x130, 0x200, page},
                                                           {0x111, 0x110, shape},
                                                           {0x131, 0x130, shape},
                                                           {0x121, c.table_page, table}}),
                                              false);
    ASSERT_TRUE(read) << c.name;
    const auto pages = read_document_pages(*read);
    ASSERT_TRUE(pages) << c.name;
    EXPECT_EQ(read->handed_over, (std::vector<uint16_t>{0x110, 0x130})) << c.name;
    EXPECT_EQ(read->pages_of_our_own, c.of_our_own ? std::vector<uint16_t>{c.table_page} : std::vector<uint16_t>{})
        << c.name;
    EXPECT_EQ(pages->order, c.order) << c.name;
    EXPECT_EQ(read->is_written(c.table_page), c.of_our_own) << c.name;
  }
}


}  // namespace
}  // namespace pubserver
