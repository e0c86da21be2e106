// Process entry: hands the worker and watchdog routines to the driver.
#include "driver/run_main.h"

int main(int argc, char** argv) {
  tarvoke::run_main(tarvoke::operands_from_argv(argc, argv), tarvoke::no_worker_yet, tarvoke::no_watchdog_yet);
}
