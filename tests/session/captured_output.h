/*
 * Installs itself as the platform's output sink for its lifetime and appends each message to one
 * of two strings, chosen by stream. One mutex guards both, so a test can read while other threads
 * write.
 */
#pragma once
// Collects what the code under test prints, in place of the real streams.

#include <mutex>
#include <string>

#include "platform/console.h"

namespace tarvoke::testing {

class CapturedOutput final : public platform::OutputSink {
 public:
  CapturedOutput() { platform::set_output_sink(this); }
  // Resets the sink to null, not to an earlier one, so two captures must not overlap: the first to
  // be destroyed would cut off the other.
  ~CapturedOutput() override { platform::set_output_sink(nullptr); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  void write(platform::Stream stream, std::string_view message) override {
    std::lock_guard lock(mutex_);
    (stream == platform::Stream::out ? out_ : err_).append(message);
  }
  void flush_out() override {}

  std::string err() const {
    std::lock_guard lock(mutex_);
    return err_;
  }
  std::string out() const {
    std::lock_guard lock(mutex_);
    return out_;
  }

 private:
  // Mutable so that the const readers can lock it; they return copies made under the lock.
  mutable std::mutex mutex_;
  std::string out_;
  std::string err_;
};

}  // namespace tarvoke::testing
