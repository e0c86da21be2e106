#pragma once
// A "Contents" stream of a Publisher 2.0 to 2000 document, built chunk by chunk for the
// readers of what libmspub drops: its header, its chunks from 0x100 on, then its chunk table.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pubserver::testing {

class ContentsBuilder {
 public:
  // `version`: the header word that tells Publisher 2.0 (0xC8) from the later ones (0x12C).
  explicit ContentsBuilder(uint16_t version) : out_(0x100, 0) {
    word(0, 0xace8);
    word(2, 0x0022);
    word(4, version);
  }

  void word(std::size_t at, uint16_t value) {
    grow(at + 2);
    out_[at] = static_cast<unsigned char>(value & 0xff);
    out_[at + 1] = static_cast<unsigned char>(value >> 8);
  }
  void dword(std::size_t at, uint32_t value) {
    word(at, static_cast<uint16_t>(value & 0xffff));
    word(at + 2, static_cast<uint16_t>(value >> 16));
  }
  void byte(std::size_t at, unsigned char value) {
    grow(at + 1);
    out_[at] = value;
  }

  // A chunk of `size` bytes whose first word is its type; where it begins.
  std::size_t chunk(uint16_t id, uint16_t parent, uint16_t type, std::size_t size) {
    const std::size_t at = out_.size();
    chunks_.push_back({id, parent, at});
    grow(at + size);
    word(at, type);
    return at;
  }

  // The stream, with the chunk table after the chunks.
  std::vector<unsigned char> finish() {
    const std::size_t table = out_.size();
    dword(0x16, static_cast<uint32_t>(table));
    word(table, static_cast<uint16_t>(chunks_.size()));
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
      const std::size_t entry = table + 2 + 10 * i;
      word(entry + 2, chunks_[i].id);
      word(entry + 4, chunks_[i].parent);
      dword(entry + 6, static_cast<uint32_t>(chunks_[i].at));
    }
    return out_;
  }

 private:
  struct Entry {
    uint16_t id, parent;
    std::size_t at;
  };
  void grow(std::size_t size) {
    if (out_.size() < size) out_.resize(size, 0);
  }
  std::vector<unsigned char> out_;
  std::vector<Entry> chunks_;
};

}  // namespace pubserver::testing
