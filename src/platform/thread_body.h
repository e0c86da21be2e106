#pragma once
// What every thread runs around its body, on both systems: an escaping exception ends the thread
// abnormally, its text reaches standard error at that moment, and join() learns of it.

#include <exception>
#include <functional>
#include <string>

#include "platform/console.h"

namespace tarvoke::platform {

// Runs `body`; returns false when it ended abnormally (an exception escaped it).
inline bool run_thread_body(const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const std::exception& failure) {
    print_err("thread failed: {}\n", std::string(failure.what()));
  } catch (...) {
    print_err("thread failed: unknown exception\n");
  }
  return false;
}

}  // namespace tarvoke::platform
