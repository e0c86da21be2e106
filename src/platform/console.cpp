// The console's locking, line buffering and test seam, the same on every system; the systems
// differ only in how text reaches a stream (stream_text.h).
#include "platform/console.h"

#include <atomic>
#include <mutex>
#include <string>

#include "platform/stream_text.h"

namespace tarvoke::platform {

namespace {

class StandardStreams final : public OutputSink {
 public:
  void write(Stream stream, std::string_view message) override {
    if (stream == Stream::err) {
      std::lock_guard lock(err_mutex_);
      write_stream_text(Stream::err, message);
      return;
    }
    std::lock_guard lock(out_mutex_);
    pending_out_.append(message);
    const auto last_break = pending_out_.rfind('\n');
    if (last_break == std::string::npos) return;
    write_stream_text(Stream::out, std::string_view(pending_out_).substr(0, last_break + 1));
    pending_out_.erase(0, last_break + 1);
  }

  void flush_out() override {
    std::lock_guard lock(out_mutex_);
    write_stream_text(Stream::out, pending_out_);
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

void set_output_sink(OutputSink* sink) { installed_sink.store(sink, std::memory_order_release); }

void write_message(Stream stream, std::string_view message) { current_sink().write(stream, message); }

void flush_out() { current_sink().flush_out(); }

}  // namespace tarvoke::platform
