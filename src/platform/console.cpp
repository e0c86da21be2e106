// The console's locking, line buffering and test seam, the same on every system; the systems
// differ only in how text reaches a stream (stream_text.h).
#include "platform/console.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "platform/stream_text.h"

namespace tarvoke::platform {

namespace {

class StandardStreams final : public OutputSink {
 public:
  void write(Stream stream, std::string_view message) override {
    if (stream == Stream::err) {
      std::lock_guard lock(err_mutex_);
      write_under_status(Stream::err, message);
      return;
    }
    std::lock_guard lock(out_mutex_);
    pending_out_.append(message);
    const auto last_break = pending_out_.rfind('\n');
    if (last_break == std::string::npos) return;
    {
      std::lock_guard err_lock(err_mutex_);  // always taken after out_mutex_, never before
      write_under_status(Stream::out, std::string_view(pending_out_).substr(0, last_break + 1));
    }
    pending_out_.erase(0, last_break + 1);
  }

  void flush_out() override {
    std::lock_guard lock(out_mutex_);
    if (pending_out_.empty()) return;
    {
      std::lock_guard err_lock(err_mutex_);
      write_under_status(Stream::out, pending_out_);
    }
    pending_out_.clear();
  }

  void show_status(std::string_view line) override {
    std::lock_guard lock(err_mutex_);
    if (!status_possible_) status_possible_ = stream_is_terminal(Stream::err);
    if (!*status_possible_) return;
    erase_status();
    status_.assign(line);
    write_stream_text(Stream::err, status_);
  }

 private:
  // Under err_mutex_. The status line has no line break of its own, so the cursor stays on it:
  // a carriage return, as many spaces as it holds and a carriage return again clear it for the
  // message. No escape sequence is needed, so a Windows console takes it as a terminal does.
  void erase_status() {
    if (status_.empty()) return;
    std::string blank(status_.size() + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    write_stream_text(Stream::err, blank);
  }

  void write_under_status(Stream stream, std::string_view text) {
    if (status_.empty()) {
      write_stream_text(stream, text);
      return;
    }
    erase_status();
    write_stream_text(stream, text);
    // Drawn again only below a complete line; a partial one ("Press Enter") keeps the cursor.
    if (text.ends_with('\n')) {
      write_stream_text(Stream::err, status_);
    } else {
      status_.clear();
    }
  }

  std::mutex out_mutex_;
  std::string pending_out_;  // standard output is line-buffered
  std::mutex err_mutex_;
  std::optional<bool> status_possible_;  // asked once, when a status is first shown
  std::string status_;                   // on the screen now, unless empty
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

void set_output_sink(OutputSink* sink) { installed_sink.store(sink, std::memory_order_release); }

void write_message(Stream stream, std::string_view message) { current_sink().write(stream, message); }

void flush_out() { current_sink().flush_out(); }

void show_status(std::string_view line) { current_sink().show_status(line); }

}  // namespace tarvoke::platform
