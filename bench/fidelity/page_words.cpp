/*
 * Takes the words from one page of a PDF and scores how well two word lists agree. page_words runs
 * pdftotext and hands its output to measured_words, which normalises the text into a list. Two
 * such lists then go to word_f1, which ignores the order of the words but not how often each
 * occurs.
 */
#include "page_words.h"

#include <glib.h>

#include <algorithm>
#include <map>

namespace fidelity {

// Only white space ends a word. Punctuation is dropped without splitting, so "Don't" gives "dont"
// and "a-b" gives "ab".
std::vector<std::string> measured_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  std::size_t letters = 0;
  auto end_word = [&] {
    if (letters >= 2) words.push_back(word);
    word.clear();
    letters = 0;
  };
  const gchar* at = text.data();
  const gchar* const end = text.data() + text.size();
  while (at < end) {
    const gunichar c = g_utf8_get_char_validated(at, end - at);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++at;  // a byte that is not UTF-8 is neither a letter nor a space
      continue;
    }
    at = g_utf8_next_char(at);
    if (g_unichar_isspace(c)) {
      end_word();
    } else if (g_unichar_isalnum(c) || c == '_' || g_unichar_ismark(c)) {
      gchar utf8[6];
      word.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(g_unichar_tolower(c), utf8)));
      // Combining marks are kept in the word but not counted, so one letter with a separate accent
      // is still too short to keep.
      if (!g_unichar_ismark(c)) ++letters;
    }
  }
  // Text that does not end in white space still has its last word pending.
  end_word();
  return words;
}

std::vector<std::string> page_words(const std::filesystem::path& pdf, int page) {
  // pdftotext counts pages from 1. The same number as first and last page limits it to one.
  const std::string number = std::to_string(page + 1);
  std::string file = pdf.string();
  gchar* argv[] = {const_cast<gchar*>("pdftotext"), const_cast<gchar*>("-layout"), const_cast<gchar*>("-enc"),
                   const_cast<gchar*>("UTF-8"),     const_cast<gchar*>("-f"),      const_cast<gchar*>(number.c_str()),
                   const_cast<gchar*>("-l"),        const_cast<gchar*>(number.c_str()), file.data(),
                   const_cast<gchar*>("-"),         nullptr};
  gchar* out = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, argv, nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                    nullptr, nullptr, &out, nullptr, &status, nullptr)) {
    return {};
  }
  std::vector<std::string> words = g_spawn_check_wait_status(status, nullptr) && out ? measured_words(out) : std::vector<std::string>{};
  g_free(out);
  return words;
}

double word_f1(std::vector<std::string> ours, std::vector<std::string> reference) {
  if (ours.empty() && reference.empty()) return 1;
  if (ours.empty() || reference.empty()) return 0;
  std::map<std::string, long> counts;
  for (const std::string& w : reference) ++counts[w];
  long common = 0;
  for (const std::string& w : ours) {
    auto found = counts.find(w);
    // Each match uses up one occurrence: three times "the" against a single one gives 1 in common,
    // so precision 1/3, recall 1 and F1 0.5.
    if (found != counts.end() && found->second > 0) {
      --found->second;
      ++common;
    }
  }
  // Precision and recall would both be 0, and the formula below would divide 0 by 0.
  if (common == 0) return 0;
  const double precision = static_cast<double>(common) / static_cast<double>(ours.size());
  const double recall = static_cast<double>(common) / static_cast<double>(reference.size());
  return 2 * precision * recall / (precision + recall);
}

}  // namespace fidelity
