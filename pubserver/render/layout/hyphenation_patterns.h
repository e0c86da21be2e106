#pragma once
// Liang's hyphenation patterns, as the hyph_*.dic files of the hyphen-* packages hold them,
// kept in one sorted table: a dictionary of English takes some 170 KiB where libhyphen's state
// machine for the same file took 2.4 MiB, most of a small document's memory. The table lives
// until the process ends, so each pattern is kept in as few bytes as it reads well from.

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
  // Where a dictionary has two levels (NEXTLEVEL), the first breaks compound words into their
  // parts and the second each part into syllables, as libhyphen reads them: at least
  // COMPOUNDLEFTHYPHENMIN and COMPOUNDRIGHTHYPHENMIN letters of a part either side of a
  // syllable break next to a part's joint. Patterns that change letters at a break
  // ("ff1f/f=f,1,2") mark the words they match as not to be broken.
  static std::optional<HyphenationPatterns> parse(std::string_view file_text);

  // The byte offsets in `lowered` (a word in lower case, UTF-8) after which it may be broken,
  // ascending, none inside a character, leaving at least the dictionary's shortest parts (in
  // characters) either side. None when a pattern that changes letters matches the word.
  std::vector<std::size_t> places(std::string_view lowered) const;

  std::size_t size() const { return compounds_.entries.size() + syllables_.entries.size(); }

 private:
  // A pattern: where its record starts in a level's text, and whether it is one with a
  // replacement (not applied) in the top bit. A record is the count of its letters (bytes, one
  // byte), the letters, then its values, one per gap between them and at either end, two to a
  // byte (the first in the low half): the values are digits.
  using Entry = std::uint32_t;
  static constexpr Entry changes_letters = Entry{1} << 31;

  // One level's patterns, sorted by their letters.
  struct Level {
    std::string text;
    std::vector<Entry> entries;
    std::size_t longest = 0;  // letters of the longest pattern, in bytes

    std::size_t record_of(Entry entry) const { return entry & ~changes_letters; }
    std::string_view letters_of(Entry entry) const {
      const std::size_t at = record_of(entry);
      return std::string_view(text).substr(at + 1, static_cast<unsigned char>(text[at]));
    }
    // The value at gap `k` (0: before the first letter) of a pattern of `letters` letters.
    char value_of(Entry entry, std::size_t letters, std::size_t k) const {
      const auto pair = static_cast<unsigned char>(text[record_of(entry) + 1 + letters + k / 2]);
      return static_cast<char>(k % 2 == 0 ? pair & 0x0f : pair >> 4);
    }
    // The values of `lowered` between its framing dots: value k lies before its byte k-1 (0:
    // before the first dot). Nothing when a pattern that changes letters matches it.
    std::optional<std::vector<char>> values(std::string_view lowered) const;
  };

  // The places in `lowered[begin, end)`, one part of a word, its own syllables give: at least
  // `left` and `right` characters from the part's ends.
  void add_syllable_breaks(std::string_view lowered, std::size_t begin, std::size_t end, std::size_t left,
                           std::size_t right, std::vector<std::size_t>& found, bool& whole) const;

  Level compounds_;  // empty unless the dictionary has two levels
  Level syllables_;
  std::size_t left_min_ = 2;
  std::size_t right_min_ = 2;
  std::size_t compound_left_min_ = 1;
  std::size_t compound_right_min_ = 1;
};

}  // namespace pubserver
