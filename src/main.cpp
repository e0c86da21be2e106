// Process entry: hands the worker and watchdog routines to the driver.
#include <atomic>

#include "driver/run_main.h"
#include "platform/command_line.h"
#include "platform/console.h"

namespace {

// Conversion is not wired in yet: each worker says so and takes no job, so every file is
// counted as not attempted.
void unavailable_worker(std::uint64_t number, tarvoke::WorkerSlot&, tarvoke::JobReceiver&, tarvoke::Counter&,
                        tarvoke::Counter&) {
  tarvoke::platform::print_err("worker {}: conversion is not available in this build\n", number);
}

void idle_watchdog(tarvoke::WorkerBoard&, const std::atomic<bool>&) {}

}  // namespace

int main(int argc, char** argv) {
  tarvoke::run_main(tarvoke::platform::command_line_operands(argc, argv), unavailable_worker, idle_watchdog);
}
