/*
 * Turns the font name a document gives into the one family to ask Pango for, and tells whether the
 * named face has capitals only. Both answers trim the name first and keep no state between calls.
 */
#include "font_substitution.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace pubserver {

namespace {

constexpr std::size_t longest_family_name = 64;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool usable_family_name(std::string_view name) {
  // The length is counted in bytes, and bytes of 0x80 and above pass, so names in UTF-8 outside
  // ASCII are kept.
  return !name.empty() && name.size() <= longest_family_name && name.find(',') == std::string_view::npos &&
         std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The sizes are compared first because std::equal reads as many bytes of b as a has. Folding byte
// by byte is enough for the ASCII names compared here.
bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

std::string font_family(std::string_view publisher_name) {
  const std::string_view name = trimmed(publisher_name);
  return usable_family_name(name) ? std::string(name) : std::string("sans-serif");
}

bool capitals_only(std::string_view publisher_name) {
  const std::string_view name = trimmed(publisher_name);
  constexpr std::string_view faces[] = {"Algerian", "Castellar", "Stencil", "Felix Titling", "Perpetua Titling MT"};
  return std::any_of(std::begin(faces), std::end(faces), [&](std::string_view face) { return same_letters(name, face); });
}

}  // namespace pubserver
