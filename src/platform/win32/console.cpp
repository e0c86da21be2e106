#include "platform/console.h"

#include <windows.h>

#include <string>

#include "platform/stream_text.h"
#include "platform/win32/console_text.h"
#include "platform/win32/utf16.h"

namespace tarvoke::platform {

namespace {

constexpr UINT utf8_code_page = 65001;
// Console writes go in pieces: older consoles refuse a single write of much more than 64 KiB.
constexpr std::size_t console_write_units = 8192;

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// A console that does not show UTF-8 gets UTF-16, which it shows whatever its code page; a
// file, a pipe or a UTF-8 console gets the UTF-8 bytes. A failed write drops the rest, since
// there is nowhere to report it.
void write_text(DWORD which, std::string_view utf8) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || utf8.empty()) return;
  if (is_console(handle) && GetConsoleOutputCP() != utf8_code_page) {
    const std::wstring wide = win32::wide_from_utf8(utf8);
    std::wstring_view rest(wide);
    while (!rest.empty()) {
      const std::size_t length = win32::console_chunk_length(rest, console_write_units);
      DWORD written = 0;
      if (!WriteConsoleW(handle, rest.data(), static_cast<DWORD>(length), &written, nullptr) || written == 0) return;
      rest.remove_prefix(written < length ? written : length);
    }
    return;
  }
  while (!utf8.empty()) {
    const DWORD chunk = utf8.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(utf8.size());
    DWORD written = 0;
    if (!WriteFile(handle, utf8.data(), chunk, &written, nullptr) || written == 0) return;
    utf8.remove_prefix(written);
  }
}

bool discard_console_line(HANDLE input) {
  wchar_t buffer[256];
  for (;;) {
    DWORD got = 0;
    if (!ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &got, nullptr) || got == 0) return false;
    if (std::wstring_view(buffer, got).find(L'\n') != std::wstring_view::npos) return true;
  }
}

bool discard_byte_line(HANDLE input) {
  // One byte at a time, so that nothing after the line break is taken from a shared input.
  for (;;) {
    char byte = 0;
    DWORD got = 0;
    if (!ReadFile(input, &byte, 1, &got, nullptr) || got == 0) return false;
    if (byte == '\n') return true;
  }
}

}  // namespace

void write_stream_text(Stream stream, std::string_view utf8) {
  write_text(stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, utf8);
}

// Windows has no SIGPIPE: a write to a pipe whose reader went away just fails.
void prepare_console() {}

bool discard_input_line() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
  return is_console(input) ? discard_console_line(input) : discard_byte_line(input);
}

bool stream_is_terminal(Stream stream) {
  return is_console(GetStdHandle(stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
}

}  // namespace tarvoke::platform
