/*
 * Parses the chunk table once into a vector with indexes by id and by parent, then answers
 * questions about pages, drawing order and frames from those. read_contents_chunks has to fill the
 * chunks first, then their ends, then the indexes, because the page lists are worked out from all
 * three. The later queries only read the result. Parent links come from the document and may loop,
 * so each walk along them is bounded.
 */
#include "contents_chunks.h"

#include <algorithm>
#include <set>


namespace pubserver {

namespace {

// A group nests in a group at most this deep in any real document.
constexpr int max_nesting = 64;

// Page ids libmspub sets aside by number, whatever the document says; it never hands
// their pages over.
bool is_set_aside_by_libmspub(uint16_t id) {
  return id == 0x108 || id == 0x109 || id == 0x10b || id == 0x10d || id == 0x116 || id == 0x119;
}

// The list of page ids that ends the document chunk: a count, the count again, the size of an
// entry (2), a zero double word, then the ids. Its place moves from version to version, so it
// is found by its header and by ending exactly where the chunk ends.
std::vector<uint16_t> listed_pages(const ByteReader& in, const ContentsChunk& document) {
  // The header is three words and a double word, 10 bytes. A list of 3 ids therefore starts 16
  // bytes before the chunk's end.
  constexpr std::size_t header_bytes = 10;
  // The search starts after the type word and goes word by word, so a list is found only at an
  // even distance from the chunk's start.
  for (std::size_t at = document.offset + 2; at + header_bytes <= document.end; at += 2) {
    const std::size_t count = in.word(at);
    if (count == 0 || in.word(at + 2) != count || in.word(at + 4) != 2 || in.dword(at + 6) != 0) continue;
    if (at + header_bytes + 2 * count != document.end) continue;
    std::vector<uint16_t> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) ids.push_back(in.word(at + header_bytes + 2 * i));
    return ids;
  }
  return {};
}

}  // namespace

// Tables (0x01) are not among these, so a page holding nothing but tables is not handed over, and
// a table does not count as drawn before another chunk.
bool ContentsChunks::is_drawn_by_libmspub(uint16_t type) {
  // Shapes, pictures and groups.
  return type == 0x00 || type == 0x02 || (type >= 0x04 && type <= 0x08) || type == 0x0f;
}

const ContentsChunk* ContentsChunks::find(uint16_t id) const {
  const auto found = by_id.find(id);
  return found == by_id.end() ? nullptr : &chunks[found->second];
}

const ContentsChunk* ContentsChunks::page_of(const ContentsChunk& chunk) const {
  const ContentsChunk* current = &chunk;
  // The walk starts at the parent, so a chunk is never its own page. A loop of parents ends here
  // after 64 steps.
  for (int depth = 0; depth < max_nesting; ++depth) {
    const ContentsChunk* parent = find(current->parent);
    if (!parent) return nullptr;
    if (parent->type == page_chunk) return parent;
    current = parent;
  }
  return nullptr;
}

// Walks the page depth first and stops at the chunk. With a table followed by a picture, the table
// comes before everything; with a group holding a picture first and the table after it, it does
// not.
bool ContentsChunks::comes_before_everything_drawn(uint16_t page_id, uint16_t chunk_id) const {
  bool found = false;
  bool drawn_before = false;
  std::set<uint16_t> visited;
  auto visit = [&](auto&& self, uint16_t parent, int depth) -> void {
    // A parent already visited is skipped, so groups that contain each other cannot recurse
    // forever.
    if (depth > max_nesting || !visited.insert(parent).second) return;
    const auto kids = members.find(parent);
    if (kids == members.end()) return;
    for (const std::size_t index : kids->second) {
      if (found) return;
      const ContentsChunk& chunk = chunks[index];
      if (chunk.id == chunk_id) {
        found = true;
      } else if (chunk.type == group_chunk) {
        // A group is entered rather than counted as drawn, so an empty one before the chunk
        // changes nothing.
        self(self, chunk.id, depth + 1);
      } else if (is_drawn_by_libmspub(chunk.type)) {
        drawn_before = true;
      }
    }
  };
  visit(visit, page_id, 0);
  return found && !drawn_before;
}

bool ContentsChunks::is_written(uint16_t page_id) const {
  // The binary search needs handed_over in ascending order, which it has from being filled out of
  // a set. The other list keeps the document's page order and is searched linearly.
  return std::binary_search(handed_over.begin(), handed_over.end(), page_id) ||
         std::find(pages_of_our_own.begin(), pages_of_our_own.end(), page_id) != pages_of_our_own.end();
}

double coordinate_origin_emu(const ContentsChunks& contents) {
  constexpr double origin_inches = 25;
  constexpr double banner_origin_inches = 120;
  // The document chunk's word at 0x12 tells a banner.
  constexpr std::size_t kind_at = 0x12;
  constexpr uint16_t banner = 0x0007;
  const ByteReader in(contents.bytes);
  double origin = origin_inches;
  for (const ContentsChunk& chunk : contents.chunks) {
    if (chunk.type == document_chunk && chunk.end >= chunk.offset + kind_at + 2 && in.word(chunk.offset + kind_at) == banner) {
      origin = banner_origin_inches;
    }
  }
  // 25 inches come to 22,860,000 EMU, a banner's 120 to 109,728,000.
  return origin * 72 * emu_per_point;
}

std::optional<ObjectPlace> object_place(const ContentsChunks& contents, const ContentsChunk& chunk,
                                             std::size_t frame_at) {
  if (chunk.end < chunk.offset + frame_at + 16) return std::nullopt;
  const ContentsChunk* page = contents.page_of(chunk);
  if (!page) return std::nullopt;
  if (!contents.is_written(page->id)) return std::nullopt;
  const ByteReader in(contents.bytes);
  ObjectPlace place;
  place.chunk = chunk.id;
  place.page = page->id;
  place.behind = contents.comes_before_everything_drawn(page->id, chunk.id);
  // The order is the chunk's index, taken from its address, so the caller must pass an element of
  // contents.chunks and not a copy of one.
  place.order = static_cast<std::size_t>(&chunk - contents.chunks.data());
  place.left = in.signed_dword(chunk.offset + frame_at);
  place.top = in.signed_dword(chunk.offset + frame_at + 4);
  place.right = in.signed_dword(chunk.offset + frame_at + 8);
  place.bottom = in.signed_dword(chunk.offset + frame_at + 12);
  if (!(place.right > place.left && place.bottom > place.top)) return std::nullopt;
  return place;
}

std::map<uint32_t, StoryPlace> text_box_places(const ContentsChunks& contents) {
  constexpr uint16_t text_box_chunk = 0x08;
  constexpr std::size_t story_at = 0x58;
  constexpr std::size_t place_at = 0x5c;
  std::map<uint32_t, StoryPlace> boxes;
  if (contents.text_in_contents) return boxes;
  const ByteReader in(contents.bytes);
  for (const ContentsChunk& chunk : contents.chunks) {
    if (chunk.type != text_box_chunk || chunk.end < chunk.offset || chunk.end - chunk.offset < story_at + 2) continue;
    StoryPlace place{in.word(chunk.offset + story_at), 0};
    // A chunk of 90 to 95 bytes has its story but not its place in the chain, which then stays 0.
    if (chunk.end - chunk.offset >= place_at + 4) place.box = in.dword(chunk.offset + place_at);
    // When two text boxes share an id, the first in the table is kept.
    boxes.emplace(chunk.id, place);
  }
  return boxes;
}

std::map<uint32_t, std::vector<uint32_t>> text_boxes_by_story(const ContentsChunks& contents) {
  std::map<uint32_t, std::vector<uint32_t>> boxes;
  // Boxes are added in ascending chunk id, which need not be their order in the story's chain.
  for (const auto& [chunk, place] : text_box_places(contents)) boxes[place.story].push_back(chunk);
  return boxes;
}

std::optional<ContentsChunks> read_contents_chunks(std::vector<unsigned char> contents, bool text_in_contents) {
  ContentsChunks read;
  read.bytes = std::move(contents);
  read.text_in_contents = text_in_contents;
  const ByteReader in(read.bytes);
  read.version = publisher_version(read.bytes, text_in_contents);
  if (!has_chunk_table(read.version)) return std::nullopt;
  // The chunk table: a count, then per chunk a word, its id, its parent's id and its offset.
  const std::size_t table = in.dword(0x16);
  if (!in.has(table, 2)) return std::nullopt;
  const std::size_t count = in.word(table);
  constexpr std::size_t entry_bytes = 10;
  // The whole table must fit before anything is reserved or read from it. The count is one word,
  // so the product cannot overflow.
  if (!in.has(table + 2, count * entry_bytes)) return std::nullopt;
  read.chunks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = table + 2 + i * entry_bytes;
    ContentsChunk chunk{in.word(entry + 2), in.word(entry + chunk_entry_parent), 0, in.dword(entry + 6), 0, entry};
    // An entry pointing outside the stream is dropped, so an index into chunks can differ from the
    // entry's position in the table; the entry field keeps that position.
    if (!in.has(chunk.offset, 2)) continue;
    chunk.type = in.word(chunk.offset);
    read.chunks.push_back(chunk);
  }
  // A chunk runs to whatever the stream holds next: the next chunk or the table.
  std::vector<std::size_t> starts;
  starts.reserve(read.chunks.size() + 2);
  for (const ContentsChunk& chunk : read.chunks) starts.push_back(chunk.offset);
  starts.push_back(table);
  starts.push_back(read.bytes.size());
  std::sort(starts.begin(), starts.end());
  // The end is the first start strictly greater than the offset, so chunks sharing an offset share
  // an end: with starts 100, 100 and 160, both at 100 end at 160. The search leaves out the last
  // element, the stream's size, so there is always a value to read.
  for (ContentsChunk& chunk : read.chunks) chunk.end = *std::upper_bound(starts.begin(), starts.end() - 1, chunk.offset);

  std::set<uint16_t> pages;
  for (std::size_t i = 0; i < read.chunks.size(); ++i) {
    const ContentsChunk& chunk = read.chunks[i];
    // emplace keeps the first chunk of a repeated id, while members lists every one.
    read.by_id.emplace(chunk.id, i);
    read.members[chunk.parent].push_back(i);
    if (chunk.type == page_chunk) pages.insert(chunk.id);
  }
  // libmspub hands over, in the order of their ids, the pages that hold an object itself.
  std::set<uint16_t> handed_over;
  for (const ContentsChunk& chunk : read.chunks) {
    if (ContentsChunks::is_drawn_by_libmspub(chunk.type) && pages.count(chunk.parent) &&
        !is_set_aside_by_libmspub(chunk.parent)) {
      handed_over.insert(chunk.parent);
    }
  }
  read.handed_over.assign(handed_over.begin(), handed_over.end());

  const auto is_document = [](const ContentsChunk& c) { return c.type == document_chunk; };
  // With no document chunk or several, the list stays empty and no pages of our own are found.
  if (std::count_if(read.chunks.begin(), read.chunks.end(), is_document) == 1) {
    read.document = static_cast<std::size_t>(std::find_if(read.chunks.begin(), read.chunks.end(), is_document) -
                                             read.chunks.begin());
    read.listed_pages = listed_pages(in, read.chunks[*read.document]);
  }
  // After Publisher's own two, the listed pages that hold a table and that libmspub passes by.
  constexpr std::size_t own_pages_first = 2;
  for (std::size_t i = own_pages_first; i < read.listed_pages.size(); ++i) {
    const uint16_t page = read.listed_pages[i];
    if (!pages.count(page) || handed_over.count(page) || is_set_aside_by_libmspub(page)) continue;
    const auto members = read.members.find(page);
    if (members == read.members.end()) continue;
    // Only direct members are looked at. A table inside a group needs no search, since the group
    // itself already makes libmspub hand the page over.
    const bool holds_table = std::any_of(members->second.begin(), members->second.end(), [&](std::size_t index) {
      return read.chunks[index].type == table_chunk;
    });
    // A page listed twice is added once, at its first position.
    const bool listed_before = std::find(read.pages_of_our_own.begin(), read.pages_of_our_own.end(), page) !=
                               read.pages_of_our_own.end();
    if (holds_table && !listed_before) read.pages_of_our_own.push_back(page);
  }
  return read;
}

}  // namespace pubserver
