/*
 * Lets a test compare printed text as plain strings. An instance receives the output from its
 * construction to its destruction, so it must exist before the code under test prints, and only
 * one should be alive at a time.
 */
#pragma once
// Collects what the program prints, per stream, in place of the real streams.

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"

namespace tarvoke::testing_support {

class CapturingSink final : public platform::OutputSink {
 public:
  CapturingSink() { platform::set_output_sink(this); }
  ~CapturingSink() override { platform::set_output_sink(nullptr); }

  void write(platform::Stream stream, std::string_view message) override {
    // The watchdog's thread may write while the test's thread reads or writes.
    std::lock_guard lock(mutex_);
    (stream == platform::Stream::out ? out_ : err_).append(message);
  }
  void flush_out() override {}

  std::string out() const {
    // The copy is made under the lock.
    std::lock_guard lock(mutex_);
    return out_;
  }
  std::string err() const {
    std::lock_guard lock(mutex_);
    return err_;
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }

 private:
  mutable std::mutex mutex_;
  std::string out_;
  std::string err_;
};

}  // namespace tarvoke::testing_support
