#pragma once
// The two output streams and standard input. Each stream has one lock, held for a whole
// message, so lines written by several threads never mix. Standard output is line-buffered;
// standard error is not buffered.

#include <string>
#include <string_view>

#include "common/format.h"

namespace tarvoke::platform {

enum class Stream { out, err };

// Where whole messages go. The real one writes to the process's streams; tests put their own
// in its place to read what the program printed.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(Stream stream, std::string_view message) = 0;
  virtual void flush_out() = 0;
  // A status line kept below everything else; tests' sinks need not show one.
  virtual void show_status(std::string_view line) { (void)line; }
};

// Replaces the sink for the rest of the process (nullptr restores the real streams).
// Only while no other thread prints.
void set_output_sink(OutputSink* sink);

// Writes one whole message under the stream's lock.
void write_message(Stream stream, std::string_view message);

template <class... Args>
void print_out(FormatString<std::type_identity_t<Args>...> tmpl, const Args&... args) {
  write_message(Stream::out, format<Args...>(tmpl, args...));
}

template <class... Args>
void print_err(FormatString<std::type_identity_t<Args>...> tmpl, const Args&... args) {
  write_message(Stream::err, format<Args...>(tmpl, args...));
}

// Makes the process's streams safe to use: a reader that went away makes a write fail
// instead of ending the process (SIGPIPE is ignored on POSIX). Called once, first thing.
void prepare_console();

// Shows `line` as the status line on standard error when that is a terminal, in place of the
// one before; empty: none. Every message written afterwards first erases it and then draws it
// again below itself, so it never mixes with a line. Nothing at all reaches a stream that is
// not a terminal.
void show_status(std::string_view line);

// Writes out whatever standard output still holds; errors are ignored.
void flush_out();

// Reads and discards standard input up to and including the next line break or the end of
// input. Returns at once when there is no standard input; every error is ignored. True when
// it ended on a line break (the user's Enter, echoed by a terminal).
bool discard_input_line();

}  // namespace tarvoke::platform
