/*
 * Reads picture frames and data in chunk table order, then cuts the data chunks of those pictures
 * loose in a copy of the stream. The second step takes the first one's result, so a picture
 * skipped while reading keeps its data chunk and stays libmspub's to draw. Both steps find the
 * data through the same table of members.
 */
#include "pictures.h"

#include <cstdint>

namespace pubserver {

namespace {

constexpr std::size_t frame_at = 0x04;  // four signed EMU: left, top, right, bottom
constexpr std::size_t max_pictures = 1000;

}  // namespace

std::vector<PictureOnPage> read_pictures_2_0(const ContentsChunks& contents) {
  if (!contents.publisher_2_0()) return {};
  const ByteReader in(contents.bytes);
  const double origin_emu = coordinate_origin_emu(contents);

  std::vector<PictureOnPage> pictures;
  std::size_t tried = 0;
  for (const ContentsChunk& chunk : contents.chunks) {
    if (chunk.type != picture_chunk) continue;
    // Pictures that turn out unreadable count towards the limit too.
    if (++tried > max_pictures) break;
    const auto place = object_place(contents, chunk, frame_at);
    if (!place) continue;

    // libmspub takes the first data chunk the picture holds.
    const auto members = contents.members.find(chunk.id);
    if (members == contents.members.end()) continue;
    const ContentsChunk* data = nullptr;
    for (const std::size_t index : members->second) {
      if (contents.chunks[index].type == picture_data_chunk) {
        data = &contents.chunks[index];
        break;
      }
    }
    // Room for the 8 bytes before the data is checked first, so the subtraction in the length
    // check below cannot wrap around. A chunk of 20 bytes can hold at most 12 of data.
    if (!data || data->end < data->offset + 8) continue;
    const std::size_t length = in.dword(data->offset + 4);
    if (length == 0 || length > data->end - data->offset - 8) continue;

    PictureOnPage read;
    read.chunk = place->chunk;
    read.page = place->page;
    read.behind = place->behind;
    read.order = place->order;
    // Only the corner is moved by the origin; width and height are differences, in which it
    // cancels out.
    read.frame = {(static_cast<double>(place->left) - origin_emu) / emu_per_point,
                  (static_cast<double>(place->top) - origin_emu) / emu_per_point,
                  static_cast<double>(place->right - place->left) / emu_per_point,
                  static_cast<double>(place->bottom - place->top) / emu_per_point};
    read.data = librevenge::RVNGBinaryData(contents.bytes.data() + data->offset + 8, length);
    pictures.push_back(std::move(read));
  }
  return pictures;
}

bool detach_pictures_read_2_0(const ContentsChunks& contents, const std::vector<PictureOnPage>& pictures,
                              std::vector<unsigned char>& out) {
  bool changed = false;
  for (const PictureOnPage& picture : pictures) {
    // Every data chunk it holds, since libmspub would take the next for its picture.
    const auto members = contents.members.find(picture.chunk);
    if (members == contents.members.end()) continue;
    for (const std::size_t index : members->second) {
      const ContentsChunk& data = contents.chunks[index];
      if (data.type != picture_data_chunk) continue;
      // The parent field lies in the chunk's table entry, not in its body, and is stored low byte
      // first: id 0x0123 is written as 23, 01. `out` must be as long as the original bytes, since
      // the offset is not checked here.
      const std::size_t at = data.entry + chunk_entry_parent;
      out[at] = static_cast<unsigned char>(data.id & 0xff);
      out[at + 1] = static_cast<unsigned char>(data.id >> 8);
      changed = true;
    }
  }
  return changed;
}

}  // namespace pubserver
