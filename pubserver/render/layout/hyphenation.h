#pragma once
// Automatic hyphenation, as Publisher sets a story that asks for it: the places a word may be
// broken are marked with soft hyphens (U+00AD), where Pango breaks a line and shows a hyphen
// only when the break is taken. The places come from the hyphenation patterns installed for
// the text's language (libhyphen's dictionaries).

#include <memory>
#include <string>
#include <string_view>

#include "render/document/text_flow.h"

namespace pubserver {

// A soft hyphen, in UTF-8.
inline constexpr std::string_view soft_hyphen = "\u00ad";

class Hyphenator {
 public:
  // Hyphenates with the patterns in the libhyphen dictionary at `path`; one that cannot be
  // read hyphenates nothing.
  explicit Hyphenator(const std::string& path);
  ~Hyphenator();
  Hyphenator(const Hyphenator&) = delete;
  Hyphenator& operator=(const Hyphenator&) = delete;

  bool usable() const;

  // `text` with a soft hyphen wherever one of its words may be broken. Words are runs of
  // letters; those with no lower-case letter (acronyms), shorter than five letters or longer
  // than forty bytes are left whole.
  std::string hyphenated(std::string_view text) const;

 private:
  struct Dictionary;
  std::unique_ptr<Dictionary> dictionary_;
};

// The flow with soft hyphens in every run's words, by the patterns of the run's language where
// they are installed and by English ones elsewhere (Publisher breaks English text tagged with
// a language it has no hyphenation for as English). Runs already holding soft hyphens keep
// them as they are.
TextFlow hyphenated(const TextFlow& flow);

}  // namespace pubserver
