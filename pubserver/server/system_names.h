#pragma once
// What differs between the systems the server objects run on (Linux for pubserver, Windows for
// its COM build): path separators and the flags every open adds. Everything else they use, the
// C runtime's open/read/close and stat, both systems have.

#include <fcntl.h>

#include <string_view>

namespace pubserver {

#ifdef _WIN32
// Binary, as every file is on Linux: in the C runtime's default text mode a 0x1A byte (which a
// Publisher file's signature holds) ends the reading. And not inherited by what the server
// starts. The C runtime takes UTF-8 paths because pubserver.exe declares UTF-8 as its code page.
inline constexpr int open_flags = _O_BINARY | _O_NOINHERIT;
// Windows opens no terminal and never waits on a FIFO.
inline constexpr int open_without_waiting = 0;
inline constexpr std::string_view path_separators = "/\\";
#else
inline constexpr int open_flags = O_CLOEXEC;
// A FIFO or a terminal named as the document must not block "Open" or become its terminal.
inline constexpr int open_without_waiting = O_NOCTTY | O_NONBLOCK;
inline constexpr std::string_view path_separators = "/";
#endif

// The file name of a path: what follows its last separator.
inline std::string_view file_name_of(std::string_view path) {
  const auto separator = path.find_last_of(path_separators);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace pubserver
