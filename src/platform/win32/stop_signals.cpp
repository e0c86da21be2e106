#include "platform/stop_signals.h"

#include <windows.h>

#include <mutex>
#include <utility>

#include "platform/win32/console_events.h"

namespace tarvoke::platform {

namespace {

// Never destroyed: the system may call the handler on its own thread while the process ends.
std::function<void(int)>& stop_target() {
  static auto* target = new std::function<void(int)>;
  return *target;
}

// Held while a request is handed on and by every StopSignalHold; never destroyed, as above.
std::mutex& dispatch_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// Hands a request on under the dispatch lock; the handler's wait for the run's own exit, after
// it, is outside the lock, so that the run can still decide how it ends.
void hand_on(int signal) {
  std::lock_guard lock(dispatch_mutex());
  if (stop_target()) stop_target()(signal);
}

BOOL WINAPI on_console_event(DWORD event) {
  static const std::function<void(int)> locked(hand_on);
  return handle_console_event(event, locked) ? TRUE : FALSE;
}

}  // namespace

int stop_signal_for_console_event(unsigned long event) {
  switch (event) {
    case CTRL_C_EVENT: return console_signal::interrupt;
    case CTRL_BREAK_EVENT: return console_signal::break_key;
    case CTRL_CLOSE_EVENT: return console_signal::closed;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: return console_signal::session_end;
    default: return 0;
  }
}

bool handle_console_event(unsigned long event, const std::function<void(int)>& on_signal) {
  const int signal = stop_signal_for_console_event(event);
  if (signal == 0 || !on_signal) return false;
  on_signal(signal);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return true;
  // The console is closing, or the session ending: the system ends the process as soon as this
  // handler returns (and in any case a few seconds later). Held here, the run has that time to
  // end its servers and finish or roll back what it was writing; its own exit ends the process.
  for (;;) ::Sleep(INFINITE);
}

bool watch_stop_signals(std::function<void(int)> on_signal) {
  stop_target() = std::move(on_signal);
  return ::SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

StopSignalHold::StopSignalHold() { dispatch_mutex().lock(); }

StopSignalHold::~StopSignalHold() { dispatch_mutex().unlock(); }

int StopSignalHold::take_arrived() { return 0; }

const char* stop_signal_name(int signal) {
  switch (signal) {
    case console_signal::interrupt: return "CTRL_C_EVENT";
    case console_signal::break_key: return "CTRL_BREAK_EVENT";
    case console_signal::closed: return "CTRL_CLOSE_EVENT";
    case console_signal::session_end: return "CTRL_LOGOFF_EVENT or CTRL_SHUTDOWN_EVENT";
    default: return "a signal";
  }
}

}  // namespace tarvoke::platform
