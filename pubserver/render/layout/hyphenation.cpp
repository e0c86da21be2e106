#include "hyphenation.h"

#include <glib.h>
#include <hyphen.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace pubserver {

namespace {

// Longer runs of letters are no words a dictionary knows (codes, letters repeated); libhyphen's
// own limit is 99 bytes.
constexpr std::size_t longest_word = 40;
constexpr std::size_t shortest_word = 5;  // letters

// Where Debian's hyphen-* packages install the dictionaries.
constexpr const char* dictionary_folder = "/usr/share/hyphen";

struct DictionaryRelease {
  void operator()(HyphenDict* dictionary) const { hnj_hyphen_free(dictionary); }
};
using Dictionary = std::unique_ptr<HyphenDict, DictionaryRelease>;

// The dictionary for a language ("en-US", "tr-TR", "en"), loaded once per process:
// hyph_ll_CC.dic, then hyph_ll.dic; nothing when neither is installed.
HyphenDict* dictionary_for(const std::string& language) {
  static std::mutex lock;
  static std::map<std::string, Dictionary> loaded;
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
    Dictionary found;
    for (const std::string& name : {tag, bare}) {
      const std::filesystem::path path = std::filesystem::path(dictionary_folder) / ("hyph_" + name + ".dic");
      std::error_code error;
      if (!std::filesystem::is_regular_file(path, error)) continue;
      found.reset(hnj_hyphen_load(path.c_str()));
      if (found) break;
    }
    known = loaded.emplace(tag, std::move(found)).first;
  }
  return known->second.get();
}

}  // namespace

std::vector<std::size_t> hyphenation_places(std::string_view word, const std::string& language) {
  if (word.empty() || word.size() > longest_word || !g_utf8_validate(word.data(), static_cast<gssize>(word.size()), nullptr)) {
    return {};
  }
  std::size_t letters = 0;
  bool lower = false;
  for (const char* at = word.data(); at < word.data() + word.size(); at = g_utf8_next_char(at)) {
    const gunichar character = g_utf8_get_char(at);
    if (!g_unichar_isalpha(character) && !g_unichar_ismark(character)) return {};
    lower = lower || g_unichar_islower(character);
    letters += g_unichar_isalpha(character) ? 1 : 0;
  }
  if (!lower || letters < shortest_word) return {};
  HyphenDict* dictionary = language.empty() ? nullptr : dictionary_for(language);
  if (!dictionary) dictionary = dictionary_for("en_US");
  if (!dictionary) return {};

  std::unique_ptr<gchar, decltype(&g_free)> folded(g_utf8_strdown(word.data(), static_cast<gssize>(word.size())), &g_free);
  const std::string_view lowered(folded ? folded.get() : "");
  // The patterns are written in lower case; a word whose lower case is longer or shorter in
  // bytes would move every place found.
  if (lowered.size() != word.size()) return {};
  std::vector<char> hyphens(word.size() + 5, '\0');
  char** replacements = nullptr;
  int* positions = nullptr;
  int* cuts = nullptr;
  const bool found = hnj_hyphen_hyphenate2(dictionary, lowered.data(), static_cast<int>(lowered.size()), hyphens.data(),
                                           nullptr, &replacements, &positions, &cuts) == 0;
  // Patterns that change the letters at a break (German's old "ff=f") are not taken: a soft
  // hyphen can only break between the letters as they are.
  const bool plain = found && !replacements;
  if (replacements) {
    for (std::size_t i = 0; i < lowered.size(); ++i) std::free(replacements[i]);
    std::free(replacements);
  }
  std::free(positions);
  std::free(cuts);
  if (!plain) return {};
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i + 1 < word.size(); ++i) {
    const bool character_ends = (static_cast<unsigned char>(word[i + 1]) & 0xc0) != 0x80;
    if ((hyphens[i] & 1) && character_ends) places.push_back(i + 1);
  }
  return places;
}

}  // namespace pubserver
