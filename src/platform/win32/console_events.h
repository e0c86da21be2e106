#pragma once
// How the console's events become requests to stop a run (stop_signals.h), apart from the
// handler the system calls, so that a test can hand it an event without signalling a console
// that other processes share.

#include <functional>

namespace tarvoke::platform {

// The numbers of the Linux signals that ask for the same stop.
namespace console_signal {
constexpr int closed = 1;        // SIGHUP: the console, like a terminal, was closed
constexpr int interrupt = 2;     // SIGINT: Ctrl-C
constexpr int session_end = 15;  // SIGTERM: the user logs off or the system shuts down
constexpr int break_key = 21;    // SIGBREAK: Ctrl-Break
}  // namespace console_signal

// The signal number for a console event (CTRL_C_EVENT...), 0 for one that is not a stop.
int stop_signal_for_console_event(unsigned long event);

// What the handler does with `event`: false for an event that is not a stop (the next handler,
// in the end the system's default, takes it); for Ctrl-C and Ctrl-Break, calls `on_signal`
// and returns true, the process going on to end its run; for the console's closing and the
// session's end, calls `on_signal` and never returns.
bool handle_console_event(unsigned long event, const std::function<void(int)>& on_signal);

}  // namespace tarvoke::platform
