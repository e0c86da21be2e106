// Makes the fuzz targets' starting inputs from real documents at run time, so none is
// committed: each document whole (render), its "Contents" and "Escher/EscherStm" streams
// (contents, tables, fills; escher), its summary information (properties) and its 2002+ text stream (contents), every Windows metafile found in its streams (wmf), a
// few of the JPEG pictures found there (jpeg), and
// Embedded OpenType values made from installed fonts (fonts).
//
//   fuzz_seeds OUTPUT_FOLDER FONT_FILE... -- DOCUMENT_FOLDER...

#include <librevenge-stream/librevenge-stream.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Seeds larger than this slow the whole-render target more than they teach it.
constexpr std::uintmax_t largest_document = 256 * 1024;
// A few metafiles of each document, none large: libFuzzer runs every seed before it mutates
// one, and clip art repeats itself.
constexpr int metafiles_per_document = 3;
constexpr std::size_t largest_metafile = 64 * 1024;
constexpr int jpegs_per_document = 2;
constexpr std::size_t largest_jpeg = 64 * 1024;

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_seed(const fs::path& folder, const std::string& name, const unsigned char* data, std::size_t size) {
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                       static_cast<std::streamsize>(size));
}

Bytes whole(librevenge::RVNGInputStream& stream) {
  Bytes out;
  stream.seek(0, librevenge::RVNG_SEEK_SET);
  while (!stream.isEnd()) {
    unsigned long got = 0;
    const unsigned char* data = stream.read(65536, got);
    if (data == nullptr || got == 0) break;
    out.insert(out.end(), data, data + got);
  }
  return out;
}

std::uint16_t le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | (static_cast<std::uint32_t>(le16(b, at + 2)) << 16); }

// Metafiles stored as they are in a stream: a placeable header (its magic number) or a plain
// one (type 1 or 2, 9 words, version 1 or 3), cut to the size the header gives.
std::vector<Bytes> metafiles_in(const Bytes& stream) {
  std::vector<Bytes> found;
  for (std::size_t at = 0; at + 40 <= stream.size(); ++at) {
    std::size_t header = at;
    if (le32(stream, at) == 0x9AC6CDD7) header = at + 22;
    const std::uint16_t type = le16(stream, header);
    if ((type != 1 && type != 2) || le16(stream, header + 2) != 9) continue;
    const std::uint16_t version = le16(stream, header + 4);
    if (version != 0x0300 && version != 0x0100) continue;
    const std::size_t size = (header - at) + 2 * static_cast<std::size_t>(le32(stream, header + 6));
    if (size < 18 + (header - at) || at + size > stream.size()) continue;
    found.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                       stream.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size - 1;
  }
  return found;
}

// JPEG pictures stored as they are in a stream: from a start-of-image marker followed by
// another marker to the first end-of-image marker.
std::vector<Bytes> jpegs_in(const Bytes& stream) {
  std::vector<Bytes> found;
  for (std::size_t at = 0; at + 4 <= stream.size(); ++at) {
    if (stream[at] != 0xff || stream[at + 1] != 0xd8 || stream[at + 2] != 0xff) continue;
    for (std::size_t end = at + 4; end + 1 < stream.size(); ++end) {
      if (stream[end] != 0xff || stream[end + 1] != 0xd9) continue;
      found.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                         stream.begin() + static_cast<std::ptrdiff_t>(end + 2));
      at = end + 1;
      break;
    }
  }
  return found;
}

// An Embedded OpenType value around a font: the fixed header, then the font, plain or with
// the byte key Publisher uses.
Bytes embedded_open_type(const Bytes& font, bool encrypted) {
  Bytes out(82, 0);
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  put32(0, static_cast<std::uint32_t>(out.size() + font.size()));
  put32(4, static_cast<std::uint32_t>(font.size()));
  put32(8, 0x00020002);
  put32(12, encrypted ? 0x10000000 : 0);
  out[34] = 0x4c;
  out[35] = 0x50;
  for (unsigned char byte : font) out.push_back(encrypted ? byte ^ 0x50 : byte);
  return out;
}

void seeds_of(const fs::path& document, const fs::path& output, int number, int& metafiles, int& jpegs) {
  const std::string name = std::to_string(number) + "-" + document.stem().string();
  const Bytes bytes = read_file(document);
  if (bytes.size() <= largest_document) write_seed(output / "render", name + ".pub", bytes.data(), bytes.size());
  librevenge::RVNGStringStream input(bytes.data(), static_cast<unsigned int>(bytes.size()));
  if (!input.isStructured()) return;
  int taken = 0;
  int jpegs_taken = 0;
  for (unsigned i = 0; i < input.subStreamCount(); ++i) {
    const char* stream_name = input.subStreamName(i);
    if (stream_name == nullptr) continue;
    std::unique_ptr<librevenge::RVNGInputStream> stream(input.getSubStreamByName(stream_name));
    if (!stream) continue;
    const Bytes data = whole(*stream);
    const std::string_view named(stream_name);
    if (named == "Contents") {
      for (const char* target : {"contents", "tables", "fills"}) write_seed(output / target, name, data.data(), data.size());
    }
    if (named == "Quill/QuillSub/CONTENTS") write_seed(output / "contents", name + "-text", data.data(), data.size());
    if (named == "Escher/EscherStm") write_seed(output / "escher", name, data.data(), data.size());
    if (named == "\005SummaryInformation") write_seed(output / "properties", name, data.data(), data.size());
    for (const Bytes& metafile : metafiles_in(data)) {
      if (taken == metafiles_per_document) break;
      if (metafile.size() > largest_metafile) continue;
      write_seed(output / "wmf", name + "-" + std::to_string(metafiles++), metafile.data(), metafile.size());
      ++taken;
    }
    for (const Bytes& jpeg : jpegs_in(data)) {
      if (jpegs_taken == jpegs_per_document) break;
      if (jpeg.size() > largest_jpeg) continue;
      write_seed(output / "jpeg", name + "-" + std::to_string(jpegs++), jpeg.data(), jpeg.size());
      ++jpegs_taken;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: fuzz_seeds OUTPUT_FOLDER FONT_FILE... -- DOCUMENT_FOLDER...\n", stderr);
    return 2;
  }
  const fs::path output = argv[1];
  int arg = 2;
  int fonts = 0;
  for (; arg < argc && std::string_view(argv[arg]) != "--"; ++arg) {
    const Bytes font = read_file(argv[arg]);
    for (const bool encrypted : {false, true}) {
      const Bytes value = embedded_open_type(font, encrypted);
      write_seed(output / "fonts", std::to_string(fonts++), value.data(), value.size());
    }
  }
  int documents = 0;
  int metafiles = 0;
  int jpegs = 0;
  for (++arg; arg < argc; ++arg) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(argv[arg], error), end; !error && it != end; it.increment(error)) {
      if (!it->is_regular_file()) continue;
      std::string extension = it->path().extension().string();
      for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (extension != ".pub") continue;
      seeds_of(it->path(), output, documents++, metafiles, jpegs);
    }
  }
  std::printf("fuzz_seeds: %d documents, %d metafiles, %d JPEG pictures, %d font values\n", documents, metafiles, jpegs,
              fonts);
  return documents > 0 ? 0 : 1;
}
