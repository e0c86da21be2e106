#pragma once
// How text reaches a console: whole characters per WriteConsoleW call.

#include <cstddef>
#include <string_view>

namespace tarvoke::platform::win32 {

// The number of units of `text` to hand to one console write of at most `limit` units
// (limit >= 2): all of it when it fits, and never half of a surrogate pair.
inline std::size_t console_chunk_length(std::wstring_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  const unsigned last = static_cast<unsigned>(text[limit - 1]);
  const bool splits_pair = last >= 0xD800 && last <= 0xDBFF;
  return splits_pair ? limit - 1 : limit;
}

}  // namespace tarvoke::platform::win32
