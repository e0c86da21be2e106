#pragma once
// What a worker's session and conversion tell the hang watchdog, and all they ask of it: each
// server call runs as a step with a label and a deadline, the server's process is recorded when
// it starts, and a failed call asks whether the watchdog killed that process meanwhile. The
// supervision layer's worker slot is the implementation; nothing here knows of threads.

#include <chrono>
#include <optional>

#include "platform/process.h"

namespace tarvoke {

class StepWatch {
 public:
  virtual ~StepWatch() = default;

  // Ends its step when it goes out of scope, on every path out of the step.
  class [[nodiscard]] Step {
   public:
    explicit Step(StepWatch& watch) : watch_(&watch) {}
    Step(Step&& other) noexcept : watch_(other.watch_) { other.watch_ = nullptr; }
    Step& operator=(Step&&) = delete;
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    ~Step() { end(); }
    // Ends the step now (the destructor then does nothing).
    void end() {
      if (watch_ != nullptr) {
        watch_->end_step();
        watch_ = nullptr;
      }
    }

   private:
    StepWatch* watch_;
  };

  // A step whose deadline is now plus the run's time-out; `label` is a string literal that
  // the watchdog's message names.
  Step begin_step(const char* label) {
    start_step(label);
    return Step(*this);
  }

  virtual bool was_killed() const = 0;
  // Records the process of the server just started (or none) and clears `killed`.
  virtual void set_process(std::optional<platform::ProcessHandle> process) = 0;
  // Closes the recorded process handle, if any.
  virtual void close_process() = 0;
  virtual std::chrono::seconds timeout() const = 0;

 protected:
  virtual void start_step(const char* label) = 0;
  virtual void end_step() = 0;
};

}  // namespace tarvoke
