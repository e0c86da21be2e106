#pragma once
// What a server writes to its standard error (and standard output, the same pipe), carried to
// the client's standard error a line at a time: the server never holds the user's terminal,
// so a hostile document that took it over can send no escape sequence there, and its lines
// never cut into the client's own (nor into a status line kept below them).

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/linux/unique_fd.h"

namespace tarvoke::com {

using platform::UniqueFd;

// Where the lines go: a whole line, its line break included, in one call. Until one is set,
// straight to the process's standard error.
using ServerLineWriter = void (*)(std::string_view line);
void set_server_line_writer(ServerLineWriter writer);

// A line longer than this is cut into lines of at most this many bytes.
inline constexpr std::size_t max_server_line_bytes = 4096;

// The server's line as it is shown: valid UTF-8, every control character as U+FFFD, with a
// line break of its own. Bytes are as the server wrote them; nothing is trusted to be text.
std::string displayable_server_line(std::string_view bytes);

// Reads one server's pipe on a thread of its own until the server and everything it started
// have closed it, or until this object ends.
class ServerOutput {
 public:
  // Takes the pipe's reading end; null when no thread can be started for it.
  static std::unique_ptr<ServerOutput> start(UniqueFd read_end);
  ServerOutput(const ServerOutput&) = delete;
  ServerOutput& operator=(const ServerOutput&) = delete;
  // Writes what is left (the last line, even without its line break) without waiting for more,
  // and ends the thread.
  ~ServerOutput();

  // Writes the whole lines already in the pipe, without waiting for more: called once the
  // server has answered, so its lines come out before whatever the client says of the answer.
  void catch_up();

 private:
  ServerOutput(UniqueFd read_end, UniqueFd stop);
  void run();
  // With mutex_ held: reads what the pipe holds and writes its whole lines; false at the end.
  bool take_available();
  void write_pending(bool partial_too);

  std::mutex mutex_;
  UniqueFd pipe_;
  UniqueFd stop_;
  std::string pending_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace tarvoke::com
