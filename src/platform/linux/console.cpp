#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/console.h"
#include "platform/linux/com/server_output.h"
#include "platform/stream_text.h"

namespace tarvoke::platform {

void write_stream_text(Stream stream, std::string_view bytes) {
  const int fd = stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

bool stream_is_terminal(Stream stream) { return ::isatty(stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO) == 1; }

void prepare_console() {
  std::signal(SIGPIPE, SIG_IGN);
  // The servers' lines are messages like the program's own: whole, under the stream's lock,
  // below nothing of a line being written and above the status line.
  com::set_server_line_writer([](std::string_view line) { write_message(Stream::err, line); });
}

bool discard_input_line() {
  char byte = 0;
  for (;;) {
    // One byte at a time, so nothing after the newline is taken from stdin.
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (byte == '\n') return true;
  }
}

}  // namespace tarvoke::platform
