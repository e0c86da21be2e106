#pragma once
// The Win32 way of returning text of unknown length: call with a buffer; when it is too small,
// the call answers with the size it needs (its terminating zero counted), or, in some cases,
// fills the buffer exactly and reports ERROR_INSUFFICIENT_BUFFER. Pure: the call comes in as a
// callable, so that every answer can be tested, including those Wine never gives.

#include <cstdint>
#include <string>

#include "common/expected.h"

namespace tarvoke::platform::win32 {

struct BufferAnswer {
  std::uint32_t length = 0;  // what the call returned
  std::uint32_t error = 0;   // GetLastError() right after it
};

inline constexpr std::uint32_t error_insufficient_buffer = 122;
inline constexpr std::uint32_t error_filename_exced_range = 206;
// Beyond any path the system can hold (32767 units and a prefix): a call that keeps asking
// for more is failing, and is not followed further.
inline constexpr std::uint32_t growing_buffer_limit = 1u << 16;

// Calls `call(buffer, size)` with `initial` units, then with as many as it asks for (or twice
// as many after an exact fill), until the text fits; a returned length of 0 is the call's
// failure, with its error.
template <class Call>
Expected<std::wstring, std::uint32_t> read_into_growing_buffer(Call&& call, std::uint32_t initial) {
  std::wstring text(initial, L'\0');
  for (;;) {
    const auto size = static_cast<std::uint32_t>(text.size());
    const BufferAnswer answer = call(text.data(), size);
    if (answer.length == 0) return unexpected(answer.error);
    if (answer.length < size) {
      text.resize(answer.length);
      return text;
    }
    const std::uint32_t wanted = answer.length > size ? answer.length : size * 2;
    if (wanted > growing_buffer_limit) return unexpected(error_filename_exced_range);
    text.resize(wanted);
  }
}

}  // namespace tarvoke::platform::win32
