// Runs one command and measures the whole process tree it grows: wall time from spawn until
// the last descendant is gone, and the peak resident size of every process in it.
//
//   run_measured [--interval-ms N] [--output FILE] -- COMMAND [ARGUMENT...]
//
// The command reads /dev/null and writes both its streams to FILE (default /dev/null).
// The report goes to standard output, one "key value" line each:
//   start_unix_seconds the wall-clock time of the spawn, to compare with file times,
//   wall_seconds, exit_code (128+N for signal N),
//   cpu_seconds        user and system time of the whole tree (wait4 adds reaped descendants),
//   largest_peak_kib   the largest peak of any single process, exact: wait4's ru_maxrss
//                      takes the maximum over a child and every descendant reaped below it,
//   sum_of_peaks_kib   sampled: the sum of every process's own peak (VmHWM),
//   tree_rss_peak_kib  sampled: the largest total resident size of the tree at one instant,
//   process PID NAME PEAK_KIB for every process the sampler saw.
// Sampling can miss a process that lives shorter than one interval, or growth in its last
// interval; largest_peak_kib cannot, so compare it with the largest sampled process.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

struct ProcessPeak {
  std::string name;
  long peak_kib = 0;
};

// A pid can be reused within a long run; its start time tells the two apart.
using ProcessKey = std::pair<int, unsigned long long>;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<int> children_of(int pid) {
  // Each thread has its own list: a process forked by a worker thread sits under that thread.
  std::vector<int> children;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::istringstream list(read_file(task.path().string() + "/children"));
    for (int child = 0; list >> child;) children.push_back(child);
  }
  return children;
}

// Returns false when the process is gone or has no memory left to report (a zombie).
bool read_process(int pid, unsigned long long& start_time, std::string& name, long& hwm_kib, long& rss_kib) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The name is in parentheses and may itself hold spaces or parentheses: split at the last ')'.
  const auto open = stat.find('(');
  const auto close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  name = stat.substr(open + 1, close - open - 1);
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // After the name: state is field 3 and starttime field 22.
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 22) start_time = std::strtoull(field.c_str(), nullptr, 10);
  }
  std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
  bool found = false;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) {
      hwm_kib = std::atol(line.c_str() + 6);
      found = true;
    } else if (line.rfind("VmRSS:", 0) == 0) {
      rss_kib = std::atol(line.c_str() + 6);
    }
  }
  return found;
}

class TreeSampler {
 public:
  explicit TreeSampler(std::chrono::milliseconds interval) : interval_(interval) {}

  void start() { thread_ = std::thread([this] { loop(); }); }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  const std::map<ProcessKey, ProcessPeak>& peaks() const { return peaks_; }
  long tree_rss_peak_kib() const { return tree_rss_peak_kib_; }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      lock.unlock();
      sample();
      lock.lock();
      wake_.wait_for(lock, interval_, [this] { return stopping_; });
    }
  }

  void sample() {
    long tree_rss_kib = 0;
    std::vector<int> pending = children_of(getpid());
    while (!pending.empty()) {
      const int pid = pending.back();
      pending.pop_back();
      unsigned long long start_time = 0;
      std::string name;
      long hwm_kib = 0;
      long rss_kib = 0;
      if (read_process(pid, start_time, name, hwm_kib, rss_kib)) {
        ProcessPeak& peak = peaks_[{pid, start_time}];
        // A process that execs keeps its pid: the name it ends with is the one worth showing.
        peak.name = name;
        peak.peak_kib = std::max(peak.peak_kib, hwm_kib);
        tree_rss_kib += rss_kib;
      }
      for (const int child : children_of(pid)) pending.push_back(child);
    }
    tree_rss_peak_kib_ = std::max(tree_rss_peak_kib_, tree_rss_kib);
  }

  std::chrono::milliseconds interval_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<ProcessKey, ProcessPeak> peaks_;
  long tree_rss_peak_kib_ = 0;
};

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--interval-ms N] [--output FILE] -- COMMAND [ARGUMENT...]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long interval_ms = 20;
  std::string output = "/dev/null";
  int first = 1;
  for (; first < argc; ++first) {
    const std::string argument = argv[first];
    if (argument == "--") {
      ++first;
      break;
    }
    if (argument == "--interval-ms" && first + 1 < argc) {
      interval_ms = std::atol(argv[++first]);
      if (interval_ms < 1) return usage(argv[0]);
    } else if (argument == "--output" && first + 1 < argc) {
      output = argv[++first];
    } else {
      return usage(argv[0]);
    }
  }
  if (first >= argc) return usage(argv[0]);

  // Orphans (a server whose parent quit first, a daemonising office suite) stay ours, so the
  // wall time covers them and wait4 still reports their peaks.
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::fprintf(stderr, "run_measured: cannot become a subreaper: %s\n", std::strerror(errno));
    return 2;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);

  TreeSampler sampler{std::chrono::milliseconds(interval_ms)};
  const auto start_unix = std::chrono::system_clock::now();
  const auto start = std::chrono::steady_clock::now();
  pid_t root = 0;
  const int spawn_error = posix_spawnp(&root, argv[first], &actions, nullptr, argv + first, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    std::fprintf(stderr, "run_measured: cannot start %s: %s\n", argv[first], std::strerror(spawn_error));
    return 2;
  }
  sampler.start();

  int exit_code = -1;
  long largest_peak_kib = 0;
  double cpu_seconds = 0;
  for (;;) {
    int status = 0;
    rusage resources{};
    const pid_t reaped = wait4(-1, &status, 0, &resources);
    if (reaped < 0) {
      if (errno == EINTR) continue;
      break;  // ECHILD: the whole tree is gone
    }
    largest_peak_kib = std::max(largest_peak_kib, resources.ru_maxrss);
    for (const timeval& time : {resources.ru_utime, resources.ru_stime}) cpu_seconds += time.tv_sec + time.tv_usec / 1e6;
    if (reaped == root) exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sampler.stop();

  long sum_of_peaks_kib = 0;
  for (const auto& [key, peak] : sampler.peaks()) sum_of_peaks_kib += peak.peak_kib;
  std::printf("start_unix_seconds %.6f\n", std::chrono::duration<double>(start_unix.time_since_epoch()).count());
  std::printf("wall_seconds %.3f\n", wall);
  std::printf("exit_code %d\n", exit_code);
  std::printf("cpu_seconds %.3f\n", cpu_seconds);
  std::printf("largest_peak_kib %ld\n", largest_peak_kib);
  std::printf("sum_of_peaks_kib %ld\n", sum_of_peaks_kib);
  std::printf("tree_rss_peak_kib %ld\n", sampler.tree_rss_peak_kib());
  for (const auto& [key, peak] : sampler.peaks()) {
    std::printf("process %d %s %ld\n", key.first, peak.name.c_str(), peak.peak_kib);
  }
  return 0;
}
