#include "hyphenation.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/file_stream.h"
#include "hyphenation_patterns.h"

namespace pubserver {

namespace {

// Longer runs of letters are no words a dictionary knows (codes, letters repeated).
constexpr std::size_t longest_word = 40;
constexpr std::size_t shortest_word = 5;  // letters

// Where Debian's hyphen-* packages install the dictionaries; the largest is some 1 MiB.
constexpr const char* dictionary_folder = "/usr/share/hyphen";
constexpr std::uintmax_t largest_dictionary = 8u << 20;

std::optional<HyphenationPatterns> load_dictionary(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > largest_dictionary) return std::nullopt;
  // "e": close-on-exec, so that no child started meanwhile (libwmf's) inherits the descriptor.
  tarvoke::FileStream file(std::fopen(path.c_str(), "rbe"));
  if (!file) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  if (std::fread(text.data(), 1, text.size(), file.get()) != text.size()) return std::nullopt;
  return HyphenationPatterns::parse(text);
}

// The dictionary for a language ("en-US", "tr-TR", "en"), loaded once per process:
// hyph_ll_CC.dic, then hyph_ll.dic; nothing when neither is installed. Names that lead to the
// same file (Debian links hyph_en.dic to hyph_en_US.dic) share one copy.
const HyphenationPatterns* dictionary_for(const std::string& language) {
  static std::mutex lock;
  static std::map<std::string, const HyphenationPatterns*> by_tag;
  static std::map<std::filesystem::path, std::unique_ptr<HyphenationPatterns>> by_file;
  std::string tag = language;
  std::replace(tag.begin(), tag.end(), '-', '_');
  const std::string bare = tag.substr(0, tag.find('_'));
  // Only letters and the one separator reach a file name.
  const bool sound = !bare.empty() && bare.size() <= 8 && tag.size() <= 16 &&
                     std::all_of(tag.begin(), tag.end(), [](char c) { return g_ascii_isalpha(c) || c == '_'; });
  if (!sound) return nullptr;
  std::lock_guard<std::mutex> guard(lock);
  auto known = by_tag.find(tag);
  if (known == by_tag.end()) {
    const HyphenationPatterns* found = nullptr;
    for (const std::string& name : {tag, bare}) {
      std::error_code error;
      const std::filesystem::path path =
          std::filesystem::canonical(std::filesystem::path(dictionary_folder) / ("hyph_" + name + ".dic"), error);
      if (error || !std::filesystem::is_regular_file(path, error)) continue;
      auto file = by_file.find(path);
      if (file == by_file.end()) {
        std::optional<HyphenationPatterns> loaded = load_dictionary(path);
        file = by_file.emplace(path, loaded ? std::make_unique<HyphenationPatterns>(std::move(*loaded)) : nullptr).first;
      }
      found = file->second.get();
      if (found) break;
    }
    known = by_tag.emplace(tag, found).first;
  }
  return known->second;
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
  const HyphenationPatterns* dictionary = language.empty() ? nullptr : dictionary_for(language);
  if (!dictionary) dictionary = dictionary_for("en_US");
  if (!dictionary) return {};

  std::unique_ptr<gchar, decltype(&g_free)> folded(g_utf8_strdown(word.data(), static_cast<gssize>(word.size())), &g_free);
  const std::string_view lowered(folded ? folded.get() : "");
  // The patterns are written in lower case; a word whose lower case is longer or shorter in
  // bytes would move every place found.
  if (lowered.size() != word.size()) return {};
  return dictionary->places(lowered);
}

}  // namespace pubserver
