#pragma once
// A worker thread's COM set-up: a single-threaded apartment from the first thing the thread
// does to the last.

#include "automation/com_error.h"
#include "common/expected.h"

namespace tarvoke {

class ComApartment {
 public:
  // CoInitializeEx as a single-threaded apartment, S_FALSE counting as success, with the
  // message filter that retries calls a busy server rejects. The error's message is the error
  // text of the failure, for the worker's own line.
  static Expected<ComApartment, ComError> enter();

  ComApartment(ComApartment&& other) noexcept : entered_(other.entered_) { other.entered_ = false; }
  ComApartment& operator=(ComApartment&&) = delete;
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  // CoUninitialize, once. Every COM object of the thread must be released before.
  ~ComApartment();

 private:
  ComApartment() = default;
  bool entered_ = true;
};

}  // namespace tarvoke
