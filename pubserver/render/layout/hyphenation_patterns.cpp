/*
 * Parses a hyphenation dictionary into compact tables and finds the break places of a word with
 * them. Parsing packs each pattern into a level's text and keeps its offset in an index, which is
 * sorted once all lines are read, since lookups search it by halves. A lookup puts dots round the
 * word, searches for its stretches of letters and keeps the greatest digit found at each gap; an
 * odd one allows a break. With two levels, the first cuts the word into parts and the second
 * breaks each part.
 */
#include "hyphenation_patterns.h"

#include <glib.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace pubserver {

namespace {

// A record holds its letter count in a single byte, so a longer pattern could not be stored.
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

// Expects a line that starts with the word. One or two digits up to 20 are taken: "7" gives 7,
// while "21", "x" or no number at all gives nothing and the caller keeps the value it had.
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
  // The converted length comes from GLib's own count, not from a search for a terminating zero.
  if (!converted) return std::nullopt;
  return std::string(converted.get(), written);
}

}  // namespace

std::optional<HyphenationPatterns> HyphenationPatterns::parse(std::string_view file_text) {
  // With no line feed, find gives npos and the minimum makes the whole text the first line.
  // Otherwise the rest begins with that line feed, which the loop below reads as an empty line and
  // skips.
  const std::size_t first_end = std::min(file_text.find('\n'), file_text.size());
  const std::optional<std::string> text = patterns_in_utf8(trimmed(file_text.substr(0, first_end)), file_text.substr(first_end));
  if (!text) return std::nullopt;

  HyphenationPatterns patterns;
  // What comes before NEXTLEVEL is the first of two levels: compound words' joints.
  Level first;
  Level second;
  Level* level = &first;
  std::string letters;
  std::vector<char> values;
  std::string_view rest(*text);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = trimmed(rest.substr(0, end));
    // The last line may lack its line feed, and then end + 1 would pass the end of the text.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.empty() || line.front() == '%') continue;
    struct Setting {
      std::string_view name;
      std::size_t* value;
    };
    // The compound settings first: no other's name starts theirs.
    const Setting settings[] = {{"COMPOUNDLEFTHYPHENMIN", &patterns.compound_left_min_},
                                {"COMPOUNDRIGHTHYPHENMIN", &patterns.compound_right_min_},
                                {"LEFTHYPHENMIN", &patterns.left_min_},
                                {"RIGHTHYPHENMIN", &patterns.right_min_}};
    const auto setting = std::find_if(std::begin(settings), std::end(settings),
                                      [&](const Setting& candidate) { return starts_with_word(line, candidate.name); });
    if (setting != std::end(settings)) {
      // At least 1, because add_syllable_breaks indexes the character starts up to their count
      // less the right minimum: with 0 it would read one past the last. A setting whose count
      // cannot be read is still skipped, never taken as a pattern.
      if (const auto count = count_after(line, setting->name)) *setting->value = std::max<std::size_t>(*count, 1);
      continue;
    }
    if (starts_with_word(line, "NEXTLEVEL")) {
      // libhyphen reads two levels; a third marker goes on with the second.
      level = &second;
      continue;
    }
    if (starts_with_word(line, "NOHYPHEN")) continue;  // words with hyphens or apostrophes are not broken here
    // A pattern runs to the first space; a replacement follows a '/'.
    std::string_view pattern = line.substr(0, std::min(line.find_first_of(" \t"), line.size()));
    const std::size_t slash = pattern.find('/');
    const bool replaces = slash != std::string_view::npos;
    pattern = pattern.substr(0, slash);
    letters.clear();
    // There is always one value more than there are letters, the last being the gap now open.
    // "a1b" gives the letters "ab" and the values 0, 1, 0; a gap without a digit stays 0.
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
    // One byte of count, the letters, and the values two to a byte rounded up: "a1b" takes 1 + 2 +
    // 2 = 5 bytes.
    const std::size_t record = 1 + letters.size() + (values.size() + 1) / 2;
    // Offsets must stay below the top bit of an entry, which marks patterns with a replacement.
    if (first.text.size() + second.text.size() + record > changes_letters) return std::nullopt;
    // The offset is taken before the record is appended, so it points at the count byte.
    level->entries.push_back(static_cast<Entry>(level->text.size()) | (replaces ? changes_letters : 0));
    level->text += static_cast<char>(letters.size());
    level->text += letters;
    // The values 0, 1, 0 of "a1b" become the bytes 0x10 and 0x00; an odd count leaves the last
    // high half 0.
    for (std::size_t k = 0; k < values.size(); k += 2) {
      const char next = k + 1 < values.size() ? values[k + 1] : 0;
      level->text += static_cast<char>(values[k] | (next << 4));
    }
    level->longest = std::max(level->longest, letters.size());
  }
  if (first.entries.empty() && second.entries.empty()) return std::nullopt;
  // Without a NEXTLEVEL line the patterns read are plain syllable patterns, and the empty
  // compounds_ tells places() to skip the search for joints. Entries are offsets, not pointers, so
  // they stay valid when the text is moved.
  if (level == &second) {
    patterns.compounds_ = std::move(first);
    patterns.syllables_ = std::move(second);
  } else {
    patterns.syllables_ = std::move(first);
  }
  for (Level* kept : {&patterns.compounds_, &patterns.syllables_}) {
    // The binary search in Level::values needs this order. The comparison reads the letters
    // through kept->text, so it has to come after the levels are moved to their final place.
    std::stable_sort(kept->entries.begin(), kept->entries.end(),
                     [&](Entry a, Entry b) { return kept->letters_of(a) < kept->letters_of(b); });
    kept->text.shrink_to_fit();
    kept->entries.shrink_to_fit();
  }
  return patterns;
}

std::optional<std::vector<char>> HyphenationPatterns::Level::values(std::string_view lowered) const {
  // The word between the dots that stand for its ends; value k lies between letters k-1 and k.
  // Built by appending: GCC 12's Release build takes "." + word for an overlapping copy.
  std::string framed;
  framed.reserve(lowered.size() + 2);
  framed += '.';
  framed += lowered;
  framed += '.';
  // One value for each gap of the framed word and one at either end: "cab" becomes ".cab.", with 6
  // values.
  std::vector<char> found(framed.size() + 1, 0);
  const auto before = [&](Entry entry, std::string_view key) { return letters_of(entry) < key; };
  for (std::size_t start = 0; start < framed.size(); ++start) {
    const std::size_t most = std::min(longest, framed.size() - start);
    for (std::size_t length = 1; length <= most; ++length) {
      const std::string_view key = std::string_view(framed).substr(start, length);
      auto entry = std::lower_bound(entries.begin(), entries.end(), key, before);
      // No pattern starts with these letters: none starts with more of them either.
      if (entry == entries.end() || letters_of(*entry).substr(0, length) != key) break;
      // Patterns with the same letters lie side by side after sorting, and all of them count.
      for (; entry != entries.end() && letters_of(*entry) == key; ++entry) {
        if (*entry & changes_letters) return std::nullopt;
        for (std::size_t k = 0; k <= length; ++k) {
          // The greatest value wins, so a pattern with 2 forbids a break that another allows with
          // 1. In ".cab.", "a1b" matches at start 2 and its middle value goes to found[3], the gap
          // before "b".
          found[start + k] = std::max(found[start + k], value_of(*entry, length, k));
        }
      }
    }
  }
  return found;
}

namespace {

// Where each of a UTF-8 text's characters starts.
std::vector<std::size_t> character_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Bytes of the form 10xxxxxx continue a character; any other byte starts one.
    if ((static_cast<unsigned char>(text[at]) & 0xc0) != 0x80) starts.push_back(at);
  }
  return starts;
}

}  // namespace

void HyphenationPatterns::add_syllable_breaks(std::string_view lowered, std::size_t begin, std::size_t end,
                                              std::size_t left, std::size_t right, std::vector<std::size_t>& found,
                                              bool& whole) const {
  const std::string_view part = lowered.substr(begin, end - begin);
  // The part gets dots of its own, so patterns tied to a word's start or end match at a compound's
  // joints too.
  const std::optional<std::vector<char>> values = syllables_.values(part);
  if (!values) {
    // Tells the caller to give up the whole word, whatever breaks other parts have already added
    // to found.
    whole = true;
    return;
  }
  const std::vector<std::size_t> starts = character_starts(part);
  // before_it counts the characters left before the break. With 5 characters and minimums of 2 and
  // 2 it runs over 2 and 3; a part shorter than both minimums together gets no turn.
  for (std::size_t before_it = left; before_it + right <= starts.size(); ++before_it) {
    const std::size_t place = starts[before_it];
    // The leading dot shifts the values by one: the gap before byte 2 of "cab" is value 3. Places
    // are relative to the part, so begin is added back.
    if (place > 0 && (*values)[place + 1] % 2 == 1) found.push_back(begin + place);
  }
}

std::vector<std::size_t> HyphenationPatterns::places(std::string_view lowered) const {
  std::vector<std::size_t> found;
  bool whole = false;
  if (compounds_.entries.empty()) {
    add_syllable_breaks(lowered, 0, lowered.size(), left_min_, right_min_, found, whole);
    if (whole) return {};
    return found;
  }
  // A compound word: its joints, then each part's syllables, as if the part were a word with
  // the compound's shortest parts at its joints.
  const std::optional<std::vector<char>> joints = compounds_.values(lowered);
  if (!joints) return {};
  const std::vector<std::size_t> starts = character_starts(lowered);
  std::size_t begin = 0;
  // The turn with k equal to the number of characters finds no joint but closes the last part at
  // the word's end.
  for (std::size_t k = 1; k <= starts.size(); ++k) {
    const std::size_t end = k < starts.size() ? starts[k] : lowered.size();
    const bool joint = k < starts.size() && (*joints)[end + 1] % 2 == 1;
    if (!joint && k < starts.size()) continue;
    // The dictionary's ordinary minimums hold at the word's own ends, the compound ones at a
    // joint. In a word of two parts, the first uses left_min_ and compound_right_min_, the second
    // compound_left_min_ and right_min_.
    add_syllable_breaks(lowered, begin, end, begin == 0 ? left_min_ : compound_left_min_,
                        joint ? compound_right_min_ : right_min_, found, whole);
    if (joint) found.push_back(end);
    begin = end;
  }
  if (whole) return {};
  // The word's own shortest parts hold across its joints too.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  const auto too_near_an_end = [&](std::size_t place) {
    // The index of a place among the character starts is the number of characters before it. In a
    // word of 8 characters with minimums of 2, a joint after 1 character or after 7 is dropped;
    // joints were added above without this test.
    const auto before = static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), place) - starts.begin());
    return before < left_min_ || before + right_min_ > starts.size();
  };
  found.erase(std::remove_if(found.begin(), found.end(), too_near_an_end), found.end());
  return found;
}

}  // namespace pubserver
