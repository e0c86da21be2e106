#include "hyphenation_patterns.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace pubserver {

namespace {

constexpr std::size_t longest_pattern = 255;  // letters, in bytes; the files' longest is some 30
constexpr std::size_t most_shortest_part = 20;

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

bool starts_with_word(std::string_view line, std::string_view word) {
  return line.substr(0, word.size()) == word && (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t');
}

std::optional<std::size_t> count_after(std::string_view line, std::string_view word) {
  std::string_view digits = trimmed(line.substr(word.size()));
  if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), [](char c) { return g_ascii_isdigit(c); })) return std::nullopt;
  std::size_t value = 0;
  for (const char digit : digits) value = value * 10 + static_cast<std::size_t>(digit - '0');
  if (value > most_shortest_part) return std::nullopt;
  return value;
}

// The dictionary's text after its first line, in UTF-8.
std::optional<std::string> patterns_in_utf8(std::string_view charset, std::string_view rest) {
  const bool named_sanely = !charset.empty() && charset.size() <= 32 &&
                            std::all_of(charset.begin(), charset.end(), [](char c) { return g_ascii_isalnum(c) || c == '-' || c == '_'; });
  if (!named_sanely) return std::nullopt;
  if (g_ascii_strcasecmp(std::string(charset).c_str(), "UTF-8") == 0) return std::string(rest);
  gsize written = 0;
  std::unique_ptr<gchar, decltype(&g_free)> converted(
      g_convert(rest.data(), static_cast<gssize>(rest.size()), "UTF-8", std::string(charset).c_str(), nullptr, &written, nullptr),
      &g_free);
  if (!converted) return std::nullopt;
  return std::string(converted.get(), written);
}

}  // namespace

std::optional<HyphenationPatterns> HyphenationPatterns::parse(std::string_view file_text) {
  const std::size_t first_end = std::min(file_text.find('\n'), file_text.size());
  const std::optional<std::string> text = patterns_in_utf8(trimmed(file_text.substr(0, first_end)), file_text.substr(first_end));
  if (!text) return std::nullopt;

  HyphenationPatterns patterns;
  std::string letters;
  std::vector<char> values;
  std::string_view rest(*text);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = trimmed(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.empty() || line.front() == '%') continue;
    if (starts_with_word(line, "LEFTHYPHENMIN") || starts_with_word(line, "RIGHTHYPHENMIN")) {
      const bool left = line.front() == 'L';
      if (const auto count = count_after(line, left ? "LEFTHYPHENMIN" : "RIGHTHYPHENMIN")) {
        (left ? patterns.left_min_ : patterns.right_min_) = std::max<std::size_t>(*count, 1);
      }
      continue;
    }
    if (starts_with_word(line, "NEXTLEVEL")) {
      // What came before breaks compound words into their parts; the syllables follow.
      patterns.text_.clear();
      patterns.entries_.clear();
      patterns.longest_ = 0;
      continue;
    }
    if (starts_with_word(line, "COMPOUNDLEFTHYPHENMIN") || starts_with_word(line, "COMPOUNDRIGHTHYPHENMIN") ||
        starts_with_word(line, "NOHYPHEN")) {
      continue;
    }
    // A pattern runs to the first space; a replacement follows a '/'.
    std::string_view pattern = line.substr(0, std::min(line.find_first_of(" \t"), line.size()));
    const std::size_t slash = pattern.find('/');
    const bool replaces = slash != std::string_view::npos;
    pattern = pattern.substr(0, slash);
    letters.clear();
    values.assign(1, 0);
    for (const char c : pattern) {
      if (g_ascii_isdigit(c)) {
        values.back() = static_cast<char>(c - '0');
      } else {
        letters += c;
        values.push_back(0);
      }
    }
    if (letters.empty() || letters.size() > longest_pattern) continue;
    const std::size_t record = 1 + letters.size() + (values.size() + 1) / 2;
    if (patterns.text_.size() + record > changes_letters) return std::nullopt;
    patterns.entries_.push_back(static_cast<Entry>(patterns.text_.size()) | (replaces ? changes_letters : 0));
    patterns.text_ += static_cast<char>(letters.size());
    patterns.text_ += letters;
    for (std::size_t k = 0; k < values.size(); k += 2) {
      const char next = k + 1 < values.size() ? values[k + 1] : 0;
      patterns.text_ += static_cast<char>(values[k] | (next << 4));
    }
    patterns.longest_ = std::max(patterns.longest_, letters.size());
  }
  if (patterns.entries_.empty()) return std::nullopt;
  std::stable_sort(patterns.entries_.begin(), patterns.entries_.end(),
                   [&](Entry a, Entry b) { return patterns.letters_of(a) < patterns.letters_of(b); });
  patterns.text_.shrink_to_fit();
  patterns.entries_.shrink_to_fit();
  return patterns;
}

std::vector<std::size_t> HyphenationPatterns::places(std::string_view lowered) const {
  // The word between the dots that stand for its ends; value k lies between letters k-1 and k.
  // Built by appending: GCC 12's Release build takes "." + word for an overlapping copy.
  std::string framed;
  framed.reserve(lowered.size() + 2);
  framed += '.';
  framed += lowered;
  framed += '.';
  std::vector<char> values(framed.size() + 1, 0);
  const auto before = [&](Entry entry, std::string_view key) { return letters_of(entry) < key; };
  for (std::size_t start = 0; start < framed.size(); ++start) {
    const std::size_t longest = std::min(longest_, framed.size() - start);
    for (std::size_t length = 1; length <= longest; ++length) {
      const std::string_view key = std::string_view(framed).substr(start, length);
      auto entry = std::lower_bound(entries_.begin(), entries_.end(), key, before);
      // No pattern starts with these letters: none starts with more of them either.
      if (entry == entries_.end() || letters_of(*entry).substr(0, length) != key) break;
      for (; entry != entries_.end() && letters_of(*entry) == key; ++entry) {
        if (*entry & changes_letters) return {};
        for (std::size_t k = 0; k <= length; ++k) {
          values[start + k] = std::max(values[start + k], value_of(*entry, length, k));
        }
      }
    }
  }

  std::vector<std::size_t> character_starts;  // where each of the word's characters starts
  for (std::size_t at = 0; at < lowered.size(); ++at) {
    if ((static_cast<unsigned char>(lowered[at]) & 0xc0) != 0x80) character_starts.push_back(at);
  }
  const std::size_t characters = character_starts.size();
  std::vector<std::size_t> found;
  for (std::size_t before_it = left_min_; before_it + right_min_ <= characters; ++before_it) {
    const std::size_t place = character_starts[before_it];
    if (place > 0 && values[place + 1] % 2 == 1) found.push_back(place);
  }
  return found;
}

}  // namespace pubserver
