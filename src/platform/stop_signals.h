#pragma once
// The requests to stop a run that come from outside it: on Linux SIGTERM (a scheduler's cancel,
// preemption or time limit), SIGINT (Ctrl-C) and SIGHUP (a closed terminal). They are taken by
// a thread of their own with sigwait, so what a stop does runs as ordinary code on that
// thread, never inside a signal handler.

#include <functional>

namespace tarvoke::platform {

// Blocks the three signals in the calling thread, and so in every thread it starts from then
// on (a server's process unblocks them before it runs), and starts the thread that waits for
// them: each one that arrives calls `on_signal` there with its number. Called first thing,
// before any other thread exists. False when the thread cannot be started; the signals then
// keep their default action. On Windows nothing is watched and it returns false.
bool watch_stop_signals(std::function<void(int)> on_signal);

// "SIGTERM", "SIGINT", "SIGHUP", or "a signal" for another.
const char* stop_signal_name(int signal);

}  // namespace tarvoke::platform
