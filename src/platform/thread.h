#pragma once
// Worker and watchdog threads: unnamed, with a 2 MiB stack reservation.

#include <functional>
#include <memory>

#include "common/expected.h"
#include "platform/system_error.h"

namespace tarvoke::platform {

class Thread {
 public:
  // Starts `body` on a new thread. An exception escaping `body` ends the thread abnormally:
  // its text goes to standard error at that moment and join() reports it.
  static Expected<Thread, SystemError> start(std::function<void()> body);

  Thread(Thread&&) noexcept;
  Thread& operator=(Thread&&) noexcept;
  ~Thread();  // a thread never joined is detached; it frees its own state when it ends

  // Waits for the thread's end; true when the body returned normally.
  bool join();

  struct State;

 private:
  explicit Thread(std::shared_ptr<State> state);
  // Shared with the running thread, so that a detached one keeps it until its end.
  std::shared_ptr<State> state_;
};

}  // namespace tarvoke::platform
