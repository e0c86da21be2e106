/*
 * Digs the stored thumbnail out of an OLE2 file in two stages: one function copies the summary
 * stream into memory, the other walks the property set in those bytes and cuts out the metafile.
 * Reads of numbers go through a bounds-checked reader that returns nothing past the end, so
 * offsets taken from the file can be followed first and tested afterwards.
 */
#include "summary_preview.h"

#include <librevenge-stream/librevenge-stream.h>

#include <memory>

namespace fidelity {

namespace {

constexpr uint32_t thumbnail_property = 17;
constexpr uint16_t vt_cf = 0x0047;
// This tag says that the next field is a predefined Windows clipboard format number.
constexpr uint32_t windows_clipboard_format = 0xffffffff;
constexpr uint32_t cf_metafilepict = 3;

// Little-endian reads that fail instead of reading past the end.
struct Reader {
  const unsigned char* data;
  std::size_t size;

  std::optional<uint32_t> u32(std::size_t at) const {
    // The first test keeps size - at from wrapping around. With size 10 and at 7, 3 bytes are
    // left, so a 4-byte read fails.
    if (at > size || size - at < 4) return std::nullopt;
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
  }
  std::optional<uint16_t> u16(std::size_t at) const {
    if (at > size || size - at < 2) return std::nullopt;
    return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
  }
};

}  // namespace

std::optional<SummaryPreview> preview_from_property_set(const unsigned char* data, std::size_t size) {
  const Reader in{data, size};
  // Header: byte order, version, system, class id (28 bytes), set count, then the first set's
  // format id (16 bytes) and offset. The summary information is always the first set.
  const auto byte_order = in.u16(0);
  const auto sets = in.u32(24);
  const auto set_offset = in.u32(44);
  // The byte order mark is stored as FE FF, which reads as 0xfffe in little-endian order.
  if (!byte_order || *byte_order != 0xfffe || !sets || *sets < 1 || !set_offset) return std::nullopt;
  const std::size_t set = *set_offset;
  // The set opens with its own size in 4 bytes, then the property count. Pairs of id and offset
  // follow from set + 8, 8 bytes each: pair 2 is at set + 24 and set + 28.
  const auto count = in.u32(set + 4);
  if (!count || *count > 4096) return std::nullopt;
  for (uint32_t i = 0; i < *count; ++i) {
    const auto id = in.u32(set + 8 + 8 * static_cast<std::size_t>(i));
    const auto offset = in.u32(set + 12 + 8 * static_cast<std::size_t>(i));
    if (!id || !offset) return std::nullopt;
    if (*id != thumbnail_property) continue;
    // Property offsets count from the start of the set, not of the stream.
    const std::size_t value = set + *offset;
    const auto type = in.u16(value);
    const auto length = in.u32(value + 4);  // the clipboard tag, format and data
    const auto tag = in.u32(value + 8);
    const auto format = in.u32(value + 12);
    if (!type || *type != vt_cf || !length || !tag || *tag != windows_clipboard_format || !format ||
        *format != cf_metafilepict) {
      return std::nullopt;
    }
    // METAFILEPICT as stored: mapping mode, x and y extents, and a handle field, 16 bits each.
    const auto mode = in.u16(value + 16);
    const auto width = in.u16(value + 18);
    const auto height = in.u16(value + 20);
    const std::size_t metafile_at = value + 24;
    // The length covers tag, format and the 8 bytes of METAFILEPICT, 16 in all, so 1016 leaves a
    // metafile of 1000 bytes. Checking metafile_at here keeps the subtraction below from wrapping.
    if (!mode || !width || !height || *length < 16 || metafile_at > size) return std::nullopt;
    const std::size_t metafile_size = std::min<std::size_t>(*length - 16, size - metafile_at);
    // A Windows metafile header alone takes 18 bytes.
    if (metafile_size < 18) return std::nullopt;
    SummaryPreview preview;
    preview.mapping_mode = *mode;
    // The extents are signed: 0xff9c becomes -100.
    preview.width_himetric = static_cast<int16_t>(*width);
    preview.height_himetric = static_cast<int16_t>(*height);
    preview.metafile.assign(data + metafile_at, data + metafile_at + metafile_size);
    return preview;
  }
  return std::nullopt;
}

std::optional<SummaryPreview> read_summary_preview(const std::vector<unsigned char>& file) {
  if (file.empty()) return std::nullopt;
  librevenge::RVNGStringStream input(file.data(), static_cast<unsigned>(file.size()));
  if (!input.isStructured()) return std::nullopt;
  std::unique_ptr<librevenge::RVNGInputStream> stream(input.getSubStreamByName("\005SummaryInformation"));
  if (!stream) return std::nullopt;
  std::vector<unsigned char> bytes;
  // A read may return less than asked, hence the loop; the limit of 64 MiB is tested before each
  // read, so the last chunk can pass it.
  while (!stream->isEnd() && bytes.size() < (64u << 20)) {
    unsigned long got = 0;
    const unsigned char* chunk = stream->read(1 << 16, got);
    if (!chunk || got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return preview_from_property_set(bytes.data(), bytes.size());
}

}  // namespace fidelity
