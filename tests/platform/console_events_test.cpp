#include "platform/win32/console_events.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace tarvoke::platform {
namespace {

// Ctrl-C and Ctrl-Break ask the run to stop and are taken, so that the system's default does
// not end the process under a run that is still ending its servers. The closing and session
// events never return (the handler holds the process until the run ends), so they are not
// handed to it here.
TEST(ConsoleEvents, CtrlCAndCtrlBreakStopTheRunWithTheirSignalsAndAreTaken) {
  std::vector<int> signals;
  const auto record = [&](int signal) { signals.push_back(signal); };
  EXPECT_TRUE(handle_console_event(CTRL_C_EVENT, record));
  EXPECT_TRUE(handle_console_event(CTRL_BREAK_EVENT, record));
  EXPECT_FALSE(handle_console_event(0x7f, record)) << "an event that is no stop goes on to the next handler";
  EXPECT_EQ(signals, (std::vector<int>{2, 21}));
  EXPECT_FALSE(handle_console_event(CTRL_C_EVENT, nullptr)) << "before a run watches, the default holds";

  EXPECT_EQ(stop_signal_for_console_event(CTRL_CLOSE_EVENT), 1);
  EXPECT_EQ(stop_signal_for_console_event(CTRL_LOGOFF_EVENT), 15);
  EXPECT_EQ(stop_signal_for_console_event(CTRL_SHUTDOWN_EVENT), 15);
}

}  // namespace
}  // namespace tarvoke::platform
