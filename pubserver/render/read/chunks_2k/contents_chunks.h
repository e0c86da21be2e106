#pragma once
// The chunks of the "Contents" stream of a Publisher 2.0 to 2000 document, for the readers
// of what libmspub drops from those documents: the stream's bytes, read whole and bounded,
// and its chunk table, every entry checked to lie inside the stream.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "render/document/document.h"
#include "render/read/ole/byte_reader.h"
#include "render/read/ole/publisher_version.h"

namespace pubserver {

struct ContentsChunk {
  uint16_t id = 0;
  uint16_t parent = 0;
  uint16_t type = 0;  // the chunk's first word
  std::size_t offset = 0;
  std::size_t end = 0;    // where the next chunk or the table begins; the stream's end for the last
  std::size_t entry = 0;  // where its entry in the chunk table begins
};

// Chunk types, the first word of each chunk.
inline constexpr uint16_t table_chunk = 0x01;
inline constexpr uint16_t picture_chunk = 0x02;
inline constexpr uint16_t rectangle_chunk = 0x05;
inline constexpr uint16_t autoshape_chunk = 0x06;
inline constexpr uint16_t oval_chunk = 0x07;
inline constexpr uint16_t group_chunk = 0x0f;
inline constexpr uint16_t page_chunk = 0x14;
inline constexpr uint16_t document_chunk = 0x15;
inline constexpr uint16_t picture_data_chunk = 0x21;
inline constexpr uint16_t palette_chunk = 0x47;

// Objects' coordinates are in EMU.
inline constexpr double emu_per_point = 12700;

// A chunk table entry: a word, the chunk's id, its parent's id, its offset.
inline constexpr std::size_t chunk_entry_parent = 4;

struct ContentsChunks {
  std::vector<unsigned char> bytes;
  // Publisher 2.0 writes shorter object chunks than 3.0 to 2000 (no rotation word, one-byte
  // colours), 98 its shapes' fills and first lines 2 bytes early.
  PublisherVersion version = PublisherVersion::v3_0_to_97;
  bool publisher_2_0() const { return version == PublisherVersion::v2_0; }
  // Whether the document keeps its text in this stream (2.0 to 97) rather than in a text
  // stream of its own (98 and 2000), as libmspub decides it too.
  bool text_in_contents = false;
  std::vector<ContentsChunk> chunks;  // in the table's order
  // Indexes into `chunks`, made once so that a table of many chunks is read in n log n:
  // the first chunk of each id, and each chunk's members in the table's order.
  std::map<uint16_t, std::size_t> by_id;
  std::map<uint16_t, std::vector<std::size_t>> members;
  // The pages libmspub hands over, in the order it hands them over (their ids' order).
  std::vector<uint16_t> handed_over;
  // The document chunk, when there is exactly one, and the page ids its list ends with: two
  // pages Publisher keeps for itself, the document's pages in order, then (from 3.0) one or
  // three more of its own.
  std::optional<std::size_t> document;  // into `chunks`
  std::vector<uint16_t> listed_pages;
  // Pages of the document that libmspub does not hand over although they hold a table,
  // which only the renderer draws: the painter writes them after libmspub's, in this order.
  std::vector<uint16_t> pages_of_our_own;

  const ContentsChunk* find(uint16_t id) const;
  // The page chunk that holds a chunk, through the groups around it; nothing for a chunk
  // on no page or in a loop of parents.
  const ContentsChunk* page_of(const ContentsChunk& chunk) const;
  // Whether the PDF shows the page: libmspub hands it over, or it is one of our own.
  bool is_written(uint16_t page_id) const;
  // Whether a chunk of the page comes before everything libmspub draws there, in the order
  // it draws them: the page's objects in the table's order, a group's members in its place.
  bool comes_before_everything_drawn(uint16_t page_id, uint16_t chunk_id) const;
  // Whether a chunk is one libmspub draws as an object of its page.
  static bool is_drawn_by_libmspub(uint16_t type);
};

// Where objects' coordinates count from, in EMU above and left of the page's centre, as
// libmspub reads them: 25 inches out, a banner's 120.
double coordinate_origin_emu(const ContentsChunks& contents);

// Where an object chunk lands: its page, whether it comes before everything libmspub draws
// there, its place in the table (its order among the objects read), and its frame as stored
// at `frame_at`: four signed EMU, left, top, right, bottom. Nothing for a chunk on no page the
// PDF shows, too short, or framing nothing.
struct ObjectPlace {
  uint16_t chunk = 0;  // its id
  uint16_t page = 0;   // its page chunk's id
  bool behind = false;
  std::size_t order = 0;
  int64_t left = 0, top = 0, right = 0, bottom = 0;
};
std::optional<ObjectPlace> object_place(const ContentsChunks& contents, const ContentsChunk& chunk,
                                             std::size_t frame_at);

// The text boxes of a Publisher 98 or 2000 document (their chunks' type is 0x08), by their
// chunks' ids: the story of its text stream each shows (a word 0x58 bytes into its chunk,
// where libmspub reads it) and the box's place in the story's chain of linked boxes (0, 1,
// 2, ...: a 32-bit word at 0x5C). Empty for a document whose text is in this stream.
std::map<uint32_t, StoryPlace> text_box_places(const ContentsChunks& contents);

// The same boxes by the story each shows.
std::map<uint32_t, std::vector<uint32_t>> text_boxes_by_story(const ContentsChunks& contents);

// From the bytes of a "Contents" stream; `text_in_contents` is what the document's other
// streams say (ole/publisher_version.h). Nothing for other versions or for a stream whose chunk
// table cannot be read.
std::optional<ContentsChunks> read_contents_chunks(std::vector<unsigned char> contents, bool text_in_contents);

}  // namespace pubserver
