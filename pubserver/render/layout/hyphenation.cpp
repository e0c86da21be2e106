#include "hyphenation.h"

#include <glib.h>
#include <hyphen.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace pubserver {

namespace {

// Longer runs of letters are no words a dictionary knows (codes, letters repeated), and stay
// whole; libhyphen's own limit is 99 bytes.
constexpr std::size_t longest_word = 40;
constexpr std::size_t shortest_word = 5;  // letters

// Where Debian's hyphen-* packages install the dictionaries.
constexpr const char* dictionary_folder = "/usr/share/hyphen";

}  // namespace

struct Hyphenator::Dictionary {
  HyphenDict* patterns = nullptr;
  ~Dictionary() {
    if (patterns) hnj_hyphen_free(patterns);
  }
};

Hyphenator::Hyphenator(const std::string& path) : dictionary_(std::make_unique<Dictionary>()) {
  dictionary_->patterns = hnj_hyphen_load(path.c_str());
}

Hyphenator::~Hyphenator() = default;

bool Hyphenator::usable() const { return dictionary_->patterns != nullptr; }

std::string Hyphenator::hyphenated(std::string_view text) const {
  if (!usable() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::vector<char> hyphens(longest_word + 5);
  size_t at = 0;
  while (at < text.size()) {
    // The next word: letters, and the marks that belong to them.
    size_t start = at;
    while (start < text.size() && !g_unichar_isalpha(g_utf8_get_char(text.data() + start))) {
      start = static_cast<size_t>(g_utf8_next_char(text.data() + start) - text.data());
    }
    size_t end = start;
    size_t letters = 0;
    bool lower = false;
    while (end < text.size()) {
      const gunichar character = g_utf8_get_char(text.data() + end);
      if (!g_unichar_isalpha(character) && !g_unichar_ismark(character)) break;
      lower = lower || g_unichar_islower(character);
      letters += g_unichar_isalpha(character) ? 1 : 0;
      end = static_cast<size_t>(g_utf8_next_char(text.data() + end) - text.data());
    }
    out.append(text.substr(at, start - at));
    const std::string_view word = text.substr(start, end - start);
    at = end;
    if (word.empty()) continue;
    gchar* folded = g_utf8_strdown(word.data(), static_cast<gssize>(word.size()));
    const std::string_view lowered(folded ? folded : "");
    // The patterns are written in lower case; a word whose lower case is longer or shorter
    // in bytes would move every place found, so it stays whole.
    const bool hyphenate = lower && letters >= shortest_word && word.size() <= longest_word && lowered.size() == word.size();
    char** replacements = nullptr;
    int* positions = nullptr;
    int* cuts = nullptr;
    std::fill(hyphens.begin(), hyphens.end(), '\0');
    const bool found = hyphenate && hnj_hyphen_hyphenate2(dictionary_->patterns, lowered.data(), static_cast<int>(lowered.size()),
                                                          hyphens.data(), nullptr, &replacements, &positions, &cuts) == 0;
    // Patterns that change the letters at a break (German's old "ff=f") are not taken: a
    // soft hyphen can only break between letters as they are.
    const bool plain = found && !replacements;
    if (replacements) {
      for (size_t i = 0; i < lowered.size(); ++i) free(replacements[i]);
      free(replacements);
    }
    free(positions);
    free(cuts);
    g_free(folded);
    if (!plain) {
      out.append(word);
      continue;
    }
    for (size_t i = 0; i < word.size(); ++i) {
      out.push_back(word[i]);
      // A place after byte i; never inside a character, nor after the last.
      const bool character_ends = i + 1 == word.size() || (static_cast<unsigned char>(word[i + 1]) & 0xc0) != 0x80;
      if ((hyphens[i] & 1) && character_ends && i + 1 < word.size()) out.append(soft_hyphen);
    }
  }
  return out;
}

namespace {

// The dictionary for a language ("en-US", "tr-TR", "en"), once per process: hyph_ll_CC.dic,
// then hyph_ll.dic; nothing when neither is installed.
const Hyphenator* hyphenator_for(const std::string& language) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<Hyphenator>> loaded;
  std::string tag = language;
  std::replace(tag.begin(), tag.end(), '-', '_');
  const std::string bare = tag.substr(0, tag.find('_'));
  // Only letters and the one separator reach a file name.
  const bool sound = !bare.empty() && bare.size() <= 8 && tag.size() <= 16 &&
                     std::all_of(tag.begin(), tag.end(), [](char c) { return g_ascii_isalpha(c) || c == '_'; });
  if (!sound) return nullptr;
  std::lock_guard<std::mutex> guard(lock);
  auto known = loaded.find(tag);
  if (known == loaded.end()) {
    std::unique_ptr<Hyphenator> found;
    for (const std::string& name : {tag, bare}) {
      const std::filesystem::path path = std::filesystem::path(dictionary_folder) / ("hyph_" + name + ".dic");
      std::error_code error;
      if (!std::filesystem::is_regular_file(path, error)) continue;
      found = std::make_unique<Hyphenator>(path.string());
      if (found->usable()) break;
      found.reset();
    }
    known = loaded.emplace(tag, std::move(found)).first;
  }
  return known->second.get();
}

}  // namespace

TextFlow hyphenated(const TextFlow& flow) {
  TextFlow out = flow;
  for (Paragraph& paragraph : out.paragraphs) {
    for (TextRun& run : paragraph.runs) {
      if (run.text.find(soft_hyphen) != std::string::npos) continue;
      const Hyphenator* hyphenator = run.style.language.empty() ? nullptr : hyphenator_for(run.style.language);
      if (!hyphenator) hyphenator = hyphenator_for("en_US");
      if (hyphenator) run.text = hyphenator->hyphenated(run.text);
    }
  }
  return out;
}

}  // namespace pubserver
