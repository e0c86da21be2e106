#include "driver/run_main.h"

#include <chrono>
#include <cstdlib>

#include "common/format.h"
#include "discovery/discovery.h"
#include "driver/end_pause.h"
#include "driver/run_config.h"
#include "driver/target_claims.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/standard_streams.h"

namespace tarvoke {

namespace {

double seconds_between(platform::MonotonicClock::time_point start, platform::MonotonicClock::time_point end) {
  if (end <= start) return 0.0;
  return std::chrono::duration<double>(end - start).count();
}

}  // namespace

int run_driver(const std::vector<platform::NativeString>& operands, const WorkerRoutine& worker,
               const WatchdogRoutine& watchdog) {
  InputList inputs = discover_inputs(operands);
  dedupe_files(inputs.files);

  for (const RejectedEntry& entry : inputs.rejected) {
    platform::print_out("SKIP {} ({})\n", platform::display_path(entry.path), entry.reason);
  }

  if (inputs.files.empty()) {
    platform::print_err("No .pub files to convert. Drag and drop .pub files or folders onto this executable.\n");
    end_pause();
    return exit_code::nothing_to_do;
  }

  const std::uint64_t total = inputs.files.size();
  const auto start = platform::MonotonicClock::now();
  const std::vector<TargetClash> clashes = claim_targets(inputs.files);
  for (const TargetClash& clash : clashes) {
    platform::print_out("FAIL {} ({} is also the target of {})\n", platform::display_path(clash.source),
                        platform::display_path(clash.target), platform::display_path(clash.claimed_by));
  }
  const RunConfig config = load_run_config(inputs.files.size());
  const PoolCounts counts = run_pool(inputs.files, config, worker, watchdog);
  const auto end = platform::MonotonicClock::now();

  const std::uint64_t failed = counts.failed + clashes.size();
  const std::uint64_t rejected = inputs.rejected.size();
  const std::uint64_t not_attempted = total - counts.converted - failed;
  platform::print_out("\n{}/{} converted, {} failed, {} not attempted, {} rejected, {} worker(s), {}s\n",
                      counts.converted, total, failed, not_attempted, rejected, config.workers,
                      fixed_two_decimals(seconds_between(start, end)));

  if (failed + not_attempted + rejected > 0) {
    end_pause();
    return exit_code::incomplete;
  }
  return exit_code::success;
}

void run_main(const std::vector<platform::NativeString>& operands, const WorkerRoutine& worker,
              const WatchdogRoutine& watchdog) {
  platform::open_missing_standard_streams();
  platform::prepare_console();
  const int code = run_driver(operands, worker, watchdog);
  platform::flush_out();
  // A worker left behind is still blocked in its call: the process ends under it, without the
  // static destruction it could still be using.
  if (workers_left_behind()) std::_Exit(code);
  std::exit(code);
}

}  // namespace tarvoke
