#include "driver/run_main.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "common/format.h"
#include "conversion/debris_recovery.h"
#include "conversion/run_locks.h"
#include "discovery/discovery.h"
#include "driver/archive_settings.h"
#include "driver/end_pause.h"
#include "driver/job_plan.h"
#include "driver/report_place.h"
#include "driver/run_config.h"
#include "driver/run_record.h"
#include "driver/server_folders.h"
#include "driver/target_claims.h"
#include "platform/automation_runtime.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/standard_streams.h"
#include "platform/stop_signals.h"

namespace tarvoke {

namespace {

double seconds_between(platform::MonotonicClock::time_point start, platform::MonotonicClock::time_point end) {
  if (end <= start) return 0.0;
  return std::chrono::duration<double>(end - start).count();
}

// A report inside the output folder does not wait for a PDF to make its folder there.
void make_report_folder(const ArchiveSettings& settings, platform::Disk& disk) {
  if (!settings.output_folder) return;
  const auto report = disk.absolute_path(*settings.report);
  if (!report) return;
  const platform::NativeString& output = *settings.output_folder;
  const platform::NativeString folder = report->substr(0, platform::file_name_start(*report));
  const bool inside = folder.size() > output.size() && folder.compare(0, output.size(), output) == 0 &&
                      platform::file_name_start(folder.substr(0, output.size() + 1)) == output.size() + 1;
  if (inside) (void)disk.make_folders(folder.substr(0, folder.size() - 1));
}

std::optional<ReportFile> open_report(const ArchiveSettings& settings) {
  if (!settings.report) return std::nullopt;
  make_report_folder(settings, platform::system_disk());
  auto report = ReportFile::create(*settings.report);
  if (!report) {
    platform::print_err("warning: no report is written to {}: {}\n", platform::display_path(*settings.report),
                        report.error());
    return std::nullopt;
  }
  return std::move(report).value();
}

// Takes out of `jobs` those whose PDF is current; how many.
std::uint64_t take_out_current(std::vector<Job>& jobs, RunRecord& record) {
  std::uint64_t current = 0;
  std::erase_if(jobs, [&](const Job& job) {
    if (!is_current(job)) return false;
    record.row(ReportRow{job.source, job.target, "current", 0, 0.0, {}, {}});
    ++current;
    return true;
  });
  return current;
}

// The folders of the targets, each once.
std::vector<platform::NativeString> target_folders(const std::vector<Job>& jobs) {
  std::vector<platform::NativeString> folders;
  std::unordered_set<platform::NativeString> seen;
  for (const Job& job : jobs) {
    platform::NativeString folder = job.target.substr(0, platform::file_name_start(job.target));
    if (!folder.empty() && seen.insert(folder).second) folders.push_back(std::move(folder));
  }
  return folders;
}

void report_recovered(const RecoveredDebris& recovered) {
  for (const RefusedNote& note : recovered.refused) {
    platform::print_err("warning: {} names \"{}\" as the PDF of {}, which is no PDF of that folder: not a note of "
                        "this program's; both are left alone\n",
                        platform::display_path(note.lock), platform::display_path(note.named),
                        platform::display_path(note.backup));
  }
  for (const auto& [backup, target] : recovered.restored) {
    platform::print_err("recovered: {} put back from {}, where a run that ended early left it\n",
                        platform::display_path(target), platform::display_path(backup));
  }
  if (recovered.temporaries + recovered.superseded > 0) {
    platform::print_err("recovered: {} temporary file(s) and {} replaced PDF(s) that runs which ended early left "
                        "beside the targets deleted\n",
                        recovered.temporaries, recovered.superseded);
  }
}

// The run's folders, handed to every server the pool starts (restarts included) while it
// lives, and taken back at its end.
class ServerFoldersForRun {
 public:
  ServerFoldersForRun(const std::vector<Job>& jobs, const ArchiveSettings& settings) {
    if (!platform::runtime_confines_server_files) return;
    platform::Disk& disk = platform::system_disk();
    // Made now, not as the first PDF needs it: a server is granted only a folder that exists.
    if (settings.output_folder) (void)disk.make_folders(*settings.output_folder);
    if (!platform::set_server_folders(server_folders(jobs, settings.output_folder, disk))) {
      platform::print_err("warning: the folders of this run are too many to hand to the servers; their reads and "
                          "writes of files are not confined to them\n");
    }
  }
  ~ServerFoldersForRun() {
    if (platform::runtime_confines_server_files) (void)platform::set_server_folders(std::nullopt);
  }
  ServerFoldersForRun(const ServerFoldersForRun&) = delete;
  ServerFoldersForRun& operator=(const ServerFoldersForRun&) = delete;
};

int stopped_code(const RunStop& stop) { return exit_code::stopped + stop.signal(); }

void on_stop_signal(RunStop& stop, int signal);

// The end pause holds no run that was asked to stop: after a stop it is skipped, and a stop
// during it ends the process there, the prompt's line ended.
void pause_unless_stopped(RunStop& stop) {
  if (stop.requested()) return;
  stop.set_action([&stop] {
    platform::write_message(platform::Stream::out, "\n");
    platform::flush_out();
    std::_Exit(stopped_code(stop));
  });
  const bool entered = wait_at_end_pause();
  // The pause ended on a line or on the end of input. A signal delivered by then is still one
  // of the pause (a closed terminal ends the input and sends SIGHUP together): taken here if
  // the watch has not handed it on yet, it ends the process as it would have during the wait.
  // The prompt's line is ended after that, so that it is ended once either way.
  {
    platform::StopSignalHold hold;
    if (const int signal = hold.take_arrived()) on_stop_signal(stop, signal);
    stop.clear_action();
  }
  if (!entered) end_prompt_line();
}

// The code of a run that ends early, unless a stop came meanwhile.
int ended_early(RunStop& stop, int code) {
  pause_unless_stopped(stop);
  return stop.requested() ? stopped_code(stop) : code;
}

// Set once the run's code is chosen, under a StopSignalHold.
bool run_ended = false;

void on_stop_signal(RunStop& stop, int signal) {
  if (run_ended) {
    // The run has written all it had to and is ending with its code: the signal ends it at
    // once, with the code its default action would give, and nothing to say.
    platform::flush_out();
    std::_Exit(exit_code::stopped + signal);
  }
  // Said before the stop is requested: the request ends the servers, after which the run may
  // end, and the process with it, before this thread would have had its turn to say it.
  if (!stop.requested()) {
    platform::print_err("{} received: no new file is started; stopping\n", platform::stop_signal_name(signal));
    if (stop.request(signal)) return;
  }
  // Asked again: the user will not wait for the servers to end. What this leaves beside the
  // targets, the next run recovers.
  platform::flush_out();
  std::_Exit(exit_code::stopped + signal);
}

}  // namespace

int run_driver(const std::vector<platform::NativeString>& operands, const WorkerRoutine& worker,
               const WatchdogRoutine& watchdog, RunStop* stop_request) {
  RunStop no_stop;
  RunStop& stop = stop_request != nullptr ? *stop_request : no_stop;
  auto settings = load_archive_settings();
  if (!settings) {
    platform::print_err("error: {}; nothing was converted\n", settings.error());
    return ended_early(stop, exit_code::incomplete);
  }
  InputList inputs = discover_inputs(operands);
  dedupe_inputs(inputs);
  // Checked before the report is opened: opening it empties it.
  if (settings->report) {
    if (const auto clash = report_clash(*settings->report, inputs, *settings)) {
      platform::print_err("error: {}; nothing was converted\n", *clash);
      return ended_early(stop, exit_code::incomplete);
    }
  }
  RunRecord record(open_report(*settings));

  for (const RejectedEntry& entry : inputs.rejected) {
    platform::print_out("SKIP {} ({})\n", platform::display_path(entry.path), entry.reason);
    record.row(ReportRow{entry.path, {}, "rejected", 0, 0.0, entry.reason, {}});
  }

  if (inputs.files.empty()) {
    platform::print_err("No .pub files to convert. Drag and drop .pub files or folders onto this executable.\n");
    return ended_early(stop, exit_code::nothing_to_do);
  }

  std::vector<Job> jobs = plan_jobs(inputs, *settings);
  const std::uint64_t total = jobs.size();
  const auto start = platform::MonotonicClock::now();
  const std::vector<TargetClash> clashes = claim_targets(jobs);
  for (const TargetClash& clash : clashes) {
    const std::string reason = format("{} is also the target of {}", platform::display_path(clash.target),
                                      platform::display_path(clash.claimed_by));
    platform::print_out("FAIL {} ({})\n", platform::display_path(clash.source), reason);
    record.row(ReportRow{clash.source, clash.target, "failed", 0, 0.0, reason, {}});
  }
  // Before what is current is judged: a PDF put back from a backup may be.
  report_recovered(recover_debris(target_folders(jobs)));
  const std::uint64_t current = settings->skip_current ? take_out_current(jobs, record) : 0;

  // Counted as before clashes were taken out, so a run without the archive settings starts the
  // workers it always did. With nothing left to convert (all current, or a shard that got no
  // file) no worker starts, but an unreadable setting is still named.
  RunConfig config = load_run_config(std::max<std::uint64_t>(jobs.size() + clashes.size(), 1));
  if (jobs.empty() || stop.requested()) config.workers = 0;
  PoolCounts counts;
  if (!jobs.empty() && !stop.requested()) {
    config.recorder = &record;
    config.stop = &stop;
    const ServerFoldersForRun folders(jobs, *settings);
    record.start_progress(jobs.size(), start);
    counts = run_pool(jobs, config, worker, watchdog);
  }
  record.finish(jobs);
  run_locks().release_all();
  const auto end = platform::MonotonicClock::now();

  const std::uint64_t failed = counts.failed + clashes.size();
  const std::uint64_t rejected = inputs.rejected.size();
  const std::uint64_t not_attempted = total - counts.converted - failed - current;
  const std::string current_count = settings->skip_current ? format(", {} current", current) : std::string();
  platform::print_out("\n{}/{} converted, {} failed, {} not attempted, {} rejected{}, {} worker(s), {}s\n",
                      counts.converted, total, failed, not_attempted, rejected, current_count, config.workers,
                      fixed_two_decimals(seconds_between(start, end)));

  if (stop.requested()) return stopped_code(stop);
  if (failed + not_attempted + rejected > 0) return ended_early(stop, exit_code::incomplete);
  return exit_code::success;
}

void run_main(const std::vector<platform::NativeString>& operands, const WorkerRoutine& worker,
              const WatchdogRoutine& watchdog) {
  platform::open_missing_standard_streams();
  platform::prepare_console();
  // Never destroyed: the watcher thread may still use it while the process ends.
  static RunStop& stop = *new RunStop;
  (void)platform::watch_stop_signals([](int signal) { on_stop_signal(stop, signal); });
  int code = run_driver(operands, worker, watchdog, &stop);
  {
    // A signal is handed on whole, its line said and the stop requested, before the code is
    // settled or after it, never in between.
    platform::StopSignalHold hold;
    if (const int signal = hold.take_arrived()) on_stop_signal(stop, signal);
    if (stop.requested()) code = stopped_code(stop);
    run_ended = true;
  }
  platform::flush_out();
  // A worker left behind is still blocked in its call: the process ends under it, without the
  // static destruction it could still be using.
  if (workers_left_behind()) std::_Exit(code);
  std::exit(code);
}

}  // namespace tarvoke
