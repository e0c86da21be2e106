/*
 * Sends messages and flushes to the installed sink, or to the process's own streams while none is
 * set. Those write errors at once but hold output back to whole lines, so a last unfinished line
 * needs flush_out. Each stream has its own lock, held until the write ends.
 */
#include "platform/console.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <string>

namespace tarvoke::platform {

namespace {

// Writes all of `bytes`; a failed write (no such stream, a closed pipe, a full disk) drops the
// rest, since there is nowhere to report it.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

class StandardStreams final : public OutputSink {
 public:
  void write(Stream stream, std::string_view message) override {
    if (stream == Stream::err) {
      std::lock_guard lock(err_mutex_);
      write_all(STDERR_FILENO, message);
      return;
    }
    std::lock_guard lock(out_mutex_);
    pending_out_.append(message);
    const auto last_break = pending_out_.rfind('\n');
    if (last_break == std::string::npos) return;
    // With "ab" pending, the message "c\nde" writes "abc\n" and keeps "de".
    write_all(STDOUT_FILENO, std::string_view(pending_out_).substr(0, last_break + 1));
    pending_out_.erase(0, last_break + 1);
  }

  void flush_out() override {
    std::lock_guard lock(out_mutex_);
    write_all(STDOUT_FILENO, pending_out_);
    pending_out_.clear();
  }

 private:
  std::mutex out_mutex_;
  std::string pending_out_;  // standard output is line-buffered
  std::mutex err_mutex_;
};

StandardStreams& standard_streams() {
  static StandardStreams streams;
  return streams;
}

std::atomic<OutputSink*> installed_sink{nullptr};

OutputSink& current_sink() {
  OutputSink* sink = installed_sink.load(std::memory_order_acquire);
  return sink != nullptr ? *sink : standard_streams();
}

}  // namespace

// The pointer is not owned: the sink must outlive its use, and null brings the standard streams
// back.
void set_output_sink(OutputSink* sink) { installed_sink.store(sink, std::memory_order_release); }

void write_message(Stream stream, std::string_view message) { current_sink().write(stream, message); }

// Ignored, so writing to a closed pipe fails with EPIPE instead of ending the process.
void prepare_console() { std::signal(SIGPIPE, SIG_IGN); }

void flush_out() { current_sink().flush_out(); }

void discard_input_line() {
  char byte = 0;
  for (;;) {
    // One byte at a time, so nothing after the line break is consumed.
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || byte == '\n') return;
  }
}

}  // namespace tarvoke::platform
