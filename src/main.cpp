// Process entry: hands the worker and watchdog routines to the driver.
#include "driver/run_main.h"
#include "platform/command_line.h"
#include "supervision/watchdog.h"
#include "supervision/worker_loop.h"

int main(int argc, char** argv) {
  tarvoke::run_main(tarvoke::platform::command_line_operands(argc, argv), tarvoke::run_worker, tarvoke::run_watchdog);
}
