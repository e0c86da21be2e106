/*
 * Walks the chunks of a Publisher 2.0 document in their stored order and gathers the pictures that
 * have a position on a page, a frame with area and image bytes lying inside their data chunk. A
 * picture that fails one of these tests is skipped and the walk goes on. Other versions give an
 * empty list.
 */
#include "pictures_2_0.h"

#include <cstdint>

namespace pubserver {

namespace {

constexpr std::size_t frame_at = 0x04;  // four signed EMU: left, top, right, bottom
constexpr std::size_t max_pictures = 1000;

}  // namespace

std::vector<PictureOnPage> read_pictures_2_0(const ContentsChunks2k& contents) {
  if (!contents.publisher_2_0) return {};
  const ContentsBytes in(contents.bytes);
  const double origin_emu = coordinate_origin_emu_2k(contents);

  std::vector<PictureOnPage> pictures;
  std::size_t tried = 0;
  for (const ContentsChunk& chunk : contents.chunks) {
    if (chunk.type != picture_chunk_2k) continue;
    // Skipped pictures count too, so a file full of broken ones also ends the loop.
    if (++tried > max_pictures) break;
    if (chunk.end < chunk.offset + frame_at + 16) continue;
    const ContentsChunk* page = contents.page_of(chunk);
    if (!page) continue;
    const auto position = contents.handed_over_position(page->id);
    if (!position) continue;
    // Kept in 64 bits so that right - left cannot overflow when the edges lie near opposite ends
    // of the 32-bit range.
    const int64_t left = in.signed_dword(chunk.offset + frame_at);
    const int64_t top = in.signed_dword(chunk.offset + frame_at + 4);
    const int64_t right = in.signed_dword(chunk.offset + frame_at + 8);
    const int64_t bottom = in.signed_dword(chunk.offset + frame_at + 12);
    if (!(right > left && bottom > top)) continue;

    // libmspub takes the first data chunk the picture holds.
    const auto members = contents.members.find(chunk.id);
    if (members == contents.members.end()) continue;
    const ContentsChunk* data = nullptr;
    for (const std::size_t index : members->second) {
      if (contents.chunks[index].type == picture_data_chunk_2k) {
        data = &contents.chunks[index];
        break;
      }
    }
    if (!data || data->end < data->offset + 8) continue;
    const std::size_t length = in.dword(data->offset + 4);
    // The image starts at byte 8 of its chunk, so a chunk of 108 bytes can hold a length of at
    // most 100.
    if (length == 0 || length > data->end - data->offset - 8) continue;

    PictureOnPage read;
    read.page_position = *position;
    read.behind = contents.comes_before_everything_drawn(page->id, chunk.id);
    // The chunk's index, which holds only while the loop takes chunk by reference.
    read.order = static_cast<std::size_t>(&chunk - contents.chunks.data());
    read.frame = {(static_cast<double>(left) - origin_emu) / emu_per_point_2k, (static_cast<double>(top) - origin_emu) / emu_per_point_2k,
                  static_cast<double>(right - left) / emu_per_point_2k, static_cast<double>(bottom - top) / emu_per_point_2k};
    read.data = librevenge::RVNGBinaryData(contents.bytes.data() + data->offset + 8, length);
    pictures.push_back(std::move(read));
  }
  return pictures;
}

}  // namespace pubserver
