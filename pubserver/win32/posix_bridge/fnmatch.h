#pragma once
// Shell-pattern matching for the shared pubserver sources on Windows, as POSIX fnmatch does it
// without flags: `*` any run of characters, `?` any one, `[...]` a set (`!` or `^` negates,
// `a-z` ranges), `\` quotes the next character. Bytes are compared, so UTF-8 names match
// their own text.

#define FNM_NOMATCH 1

namespace pubserver_bridge {

// Matches a bracket expression at `pattern` (just after '[') against `c`. Returns the position
// after its ']' and sets `matched`, or nullptr when the bracket is not closed.
inline const char* match_bracket(const char* pattern, unsigned char c, bool& matched) {
  bool negated = false;
  if (*pattern == '!' || *pattern == '^') {
    negated = true;
    ++pattern;
  }
  bool found = false;
  bool first = true;
  while (*pattern != '\0' && (first || *pattern != ']')) {
    first = false;
    unsigned char low = static_cast<unsigned char>(*pattern++);
    if (low == '\\' && *pattern != '\0') low = static_cast<unsigned char>(*pattern++);
    unsigned char high = low;
    if (pattern[0] == '-' && pattern[1] != ']' && pattern[1] != '\0') {
      high = static_cast<unsigned char>(pattern[1]);
      pattern += 2;
      if (high == '\\' && *pattern != '\0') high = static_cast<unsigned char>(*pattern++);
    }
    if (low <= c && c <= high) found = true;
  }
  if (*pattern != ']') return nullptr;
  matched = found != negated;
  return pattern + 1;
}

inline bool match(const char* pattern, const char* text) {
  // The last `*` seen and where the text stood then: on a mismatch, that star takes one more
  // character and matching resumes after it. Linear backtracking, no recursion.
  const char* star_pattern = nullptr;
  const char* star_text = nullptr;
  while (*text != '\0') {
    const unsigned char c = static_cast<unsigned char>(*text);
    bool advanced = false;
    if (*pattern == '*') {
      star_pattern = ++pattern;
      star_text = text;
      continue;
    }
    if (*pattern == '?') {
      advanced = true;
      ++pattern;
    } else if (*pattern == '[') {
      bool matched = false;
      const char* after = match_bracket(pattern + 1, c, matched);
      if (after == nullptr) {
        advanced = c == '[';  // an unclosed bracket is a plain character
        if (advanced) ++pattern;
      } else if (matched) {
        advanced = true;
        pattern = after;
      }
    } else {
      const char* literal = pattern;
      if (*literal == '\\' && literal[1] != '\0') ++literal;
      if (*literal != '\0' && static_cast<unsigned char>(*literal) == c) {
        advanced = true;
        pattern = literal + 1;
      }
    }
    if (advanced) {
      ++text;
      continue;
    }
    if (star_pattern == nullptr) return false;
    pattern = star_pattern;
    text = ++star_text;
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace pubserver_bridge

inline int fnmatch(const char* pattern, const char* string, int /*flags*/) {
  return pubserver_bridge::match(pattern, string) ? 0 : FNM_NOMATCH;
}
