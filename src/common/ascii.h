#pragma once
// Letter case in A to Z only, whatever the locale and for any character type: process image
// names, automation member names, ProgIDs, drive letters and the `.pub` extension are compared
// this way, and nothing beyond ASCII is folded.

#include <string>
#include <string_view>

namespace tarvoke {

template <class Char>
constexpr Char ascii_lower(Char c) {
  return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <class Char>
constexpr Char ascii_upper(Char c) {
  return (c >= Char('a') && c <= Char('z')) ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

template <class Char>
std::basic_string<Char> ascii_lowered(std::basic_string_view<Char> text) {
  std::basic_string<Char> lower(text);
  for (Char& c : lower) c = ascii_lower(c);
  return lower;
}

inline std::string ascii_lowered(std::string_view text) { return ascii_lowered<char>(text); }

template <class Char>
constexpr bool equal_ignoring_ascii_case(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace tarvoke
