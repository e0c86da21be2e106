#pragma once
// What a worker's session and conversion tell the hang watchdog, and all they ask of it: each
// server call runs as a step with a label and a deadline, the server's process is recorded when
// it starts, and a failed call asks whether the watchdog killed that process meanwhile. The
// supervision layer's worker slot is the implementation; nothing here knows of threads.

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/environment.h"
#include "platform/process.h"

namespace tarvoke {

class StepWatch {
 public:
  using Clock = platform::MonotonicClock;

  virtual ~StepWatch() = default;

  // Ends its step when it goes out of scope, on every path out of the step.
  class [[nodiscard]] Step {
   public:
    Step(StepWatch& watch, Clock::time_point deadline) : watch_(&watch), deadline_(deadline) {}
    Step(Step&& other) noexcept : watch_(other.watch_), deadline_(other.deadline_) { other.watch_ = nullptr; }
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
    // When the watchdog ends the step: a call the server turns away as busy is retried until
    // then, and one still turned away is a hang.
    Clock::time_point deadline() const { return deadline_; }

   private:
    StepWatch* watch_;
    Clock::time_point deadline_;
  };

  // A step whose deadline is now plus the run's time-out; `label` is a string literal that
  // the watchdog's message names.
  Step begin_step(const char* label) { return Step(*this, start_step(label)); }

  virtual bool was_killed() const = 0;
  // Records the process of the server just started (or none) and clears `killed`.
  virtual void set_process(std::optional<platform::ProcessHandle> process) = 0;
  // Closes the recorded process handle, if any.
  virtual void close_process() = 0;
  virtual std::chrono::seconds timeout() const = 0;
  // Ends the recorded server of a step that has run to its deadline with the server still
  // turning calls away, as the watchdog ends one that hangs; sets `killed` when it did.
  // Nothing happens when the watchdog has already acted or no process is known.
  virtual void kill_unresponsive_server() = 0;
  // How much memory the recorded server holds now, in bytes; nothing when no process is
  // recorded or the system cannot say.
  virtual std::optional<std::uint64_t> server_resident_bytes() const { return std::nullopt; }

 protected:
  // Begins a step and gives its deadline.
  virtual Clock::time_point start_step(const char* label) = 0;
  virtual void end_step() = 0;
};

}  // namespace tarvoke
