#pragma once
// The requests to stop a run that come from outside it: on Linux SIGTERM (a scheduler's cancel,
// preemption or time limit), SIGINT (Ctrl-C) and SIGHUP (a closed terminal); on Windows the
// console's events for Ctrl-C, Ctrl-Break, its closing, and the user's logoff or the system's
// shutdown. They are taken by a thread of their own (sigwait on Linux, the thread Windows
// starts for a console handler), so what a stop does runs as ordinary code on that thread,
// never inside a signal handler.

#include <functional>

namespace tarvoke::platform {

// Starts watching for the requests: each one that arrives calls `on_signal` on the watching
// thread with its signal number. On Windows a console event is given the number of the Linux
// signal that stands for the same request, so a stopped run ends with the same code on both:
// Ctrl-C SIGINT (2), Ctrl-Break SIGBREAK (21), the console's closing SIGHUP's 1, a logoff or
// shutdown SIGTERM (15). On Linux the three signals are blocked in the calling thread, and so
// in every thread it starts from then on (a server's process unblocks them before it runs).
// Called first thing, before any other thread exists. False when the watch cannot be set up;
// the requests then keep the system's default action.
// A request is taken from the system and handed to `on_signal` in one step that no
// StopSignalHold overlaps.
bool watch_stop_signals(std::function<void(int)> on_signal);

// While it lives, no request is handed to the watch's `on_signal`: one being handed on when it
// is made is waited for first. A thread about to decide how the run ends holds one, so that a
// request the system has already delivered is either handed on before the decision or taken
// under it (take_arrived), and never lands in between (a closed terminal ends the input and
// sends SIGHUP together).
class StopSignalHold {
 public:
  StopSignalHold();
  ~StopSignalHold();
  StopSignalHold(const StopSignalHold&) = delete;
  StopSignalHold& operator=(const StopSignalHold&) = delete;

  // A request that has arrived and was not handed on, taken: its number; 0 when there is none
  // (always on Windows, whose requests come as calls of their own, or without a watch).
  int take_arrived();
};

// The request's own name on this system: "SIGTERM", "SIGINT", "SIGHUP"; on Windows the console
// event's ("CTRL_C_EVENT"...); or "a signal" for another.
const char* stop_signal_name(int signal);

}  // namespace tarvoke::platform
