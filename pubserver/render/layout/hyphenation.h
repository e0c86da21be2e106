#pragma once
// Where a word may be broken at the end of a line, as Publisher's automatic hyphenation breaks
// it: at the places the hyphenation patterns installed for the text's language give
// (the hyphen-* packages' dictionaries), English where none is installed for it (a poster's English text
// tagged Turkish was broken by Publisher as English: afforda-ble, Subsys-tems).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pubserver {

// A soft hyphen, in UTF-8: Pango breaks a line there, showing a hyphen, and draws nothing
// where it does not.
inline constexpr std::string_view soft_hyphen = "\u00ad";

// The places in `word` (byte offsets, ascending, never inside a character nor at either end)
// where it may be broken, for a word of `language` ("en-US", "tr-TR"; empty for unknown).
// None for a word that is not only letters, has no lower-case letter (an acronym), is shorter
// than five letters or longer than forty bytes.
std::vector<std::size_t> hyphenation_places(std::string_view word, const std::string& language);

}  // namespace pubserver
