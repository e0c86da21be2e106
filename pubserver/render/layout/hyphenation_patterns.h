#pragma once
// Liang's hyphenation patterns, as the hyph_*.dic files of the hyphen-* packages hold them,
// kept in one sorted table: a dictionary of English takes some 200 KiB where libhyphen's state
// machine for the same file took 2.4 MiB, most of a small document's memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pubserver {

class HyphenationPatterns {
 public:
  // The patterns of a dictionary file's text: its first line names its character set (UTF-8,
  // or one GLib converts from, ISO8859-1 and the like), LEFTHYPHENMIN and RIGHTHYPHENMIN lines
  // set the shortest parts, '%' starts a comment, and each other line is a pattern ("a1b",
  // ".ad4der"). Nothing when the text cannot be read as such or holds no pattern.
  // Where a dictionary has two levels (NEXTLEVEL: compound words first), only the second, the
  // ordinary syllables, is kept; patterns that change letters at a break ("ff1f/f=f,1,2") mark
  // the words they match as not to be broken.
  static std::optional<HyphenationPatterns> parse(std::string_view file_text);

  // The byte offsets in `lowered` (a word in lower case, UTF-8) after which it may be broken,
  // ascending, none inside a character, leaving at least the dictionary's shortest parts (in
  // characters) either side. None when a pattern that changes letters matches the word.
  std::vector<std::size_t> places(std::string_view lowered) const;

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::uint32_t at;       // in text_: the letters, then one value per gap between them
    std::uint8_t letters;   // bytes
    bool changes_letters;   // a pattern with a replacement, not applied
  };
  std::string_view letters_of(const Entry& entry) const { return std::string_view(text_).substr(entry.at, entry.letters); }

  std::string text_;
  std::vector<Entry> entries_;  // sorted by their letters
  std::size_t longest_ = 0;     // letters of the longest pattern, in bytes
  std::size_t left_min_ = 2;
  std::size_t right_min_ = 2;
};

}  // namespace pubserver
