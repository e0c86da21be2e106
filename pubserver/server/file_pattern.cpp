#include "pubserver/server/file_pattern.h"

#include <cstddef>
#include <optional>

namespace pubserver {

namespace {

// A bracket expression starting at `at` (just after its '[') against `c`: the position after
// its ']' and whether `c` is in the set; nothing when the bracket is not closed, which makes
// the '[' a plain character.
struct Bracket {
  std::size_t end;
  bool matched;
};

std::optional<Bracket> match_bracket(std::string_view pattern, std::size_t at, unsigned char c) {
  bool negated = false;
  if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
    negated = true;
    ++at;
  }
  bool found = false;
  bool first = true;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(pattern[i]); };
  while (at < pattern.size() && (first || pattern[at] != ']')) {
    first = false;
    unsigned char low = byte(at++);
    if (low == '\\' && at < pattern.size()) low = byte(at++);
    unsigned char high = low;
    if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
      high = byte(at + 1);
      at += 2;
      if (high == '\\' && at < pattern.size()) high = byte(at++);
    }
    if (low <= c && c <= high) found = true;
  }
  if (at >= pattern.size()) return std::nullopt;
  return Bracket{at + 1, found != negated};
}

}  // namespace

bool file_pattern_matches(std::string_view pattern, std::string_view name) {
  // The last `*` seen and where the name stood then: on a mismatch, that star takes one more
  // character and matching resumes after it. Linear backtracking, no recursion, so a hostile
  // pattern costs at most pattern length times name length.
  std::size_t p = 0;
  std::size_t n = 0;
  std::optional<std::size_t> star_pattern;
  std::size_t star_name = 0;
  while (n < name.size()) {
    const auto c = static_cast<unsigned char>(name[n]);
    bool advanced = false;
    if (p < pattern.size() && pattern[p] == '*') {
      star_pattern = ++p;
      star_name = n;
      continue;
    }
    if (p < pattern.size() && pattern[p] == '?') {
      advanced = true;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '[') {
      const auto bracket = match_bracket(pattern, p + 1, c);
      if (!bracket) {
        advanced = c == '[';
        if (advanced) ++p;
      } else if (bracket->matched) {
        advanced = true;
        p = bracket->end;
      }
    } else if (p < pattern.size()) {
      // A backslash quotes the next character; one that ends the pattern quotes nothing and
      // matches nothing, as in fnmatch.
      const std::size_t literal = pattern[p] == '\\' ? p + 1 : p;
      if (literal < pattern.size() && static_cast<unsigned char>(pattern[literal]) == c) {
        advanced = true;
        p = literal + 1;
      }
    }
    if (advanced) {
      ++n;
      continue;
    }
    if (!star_pattern) return false;
    p = *star_pattern;
    n = ++star_name;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace pubserver
