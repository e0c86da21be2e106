// Time, CPU and peak memory of the renderer per document, and the size of the PDF it writes:
// each document is rendered in a child process of its own (as pubserver's worker would), and
// the child's peak resident size and CPU come from wait4's resource usage.
//
//   render_bench FOLDER... [--repeats N | N] [--warm DOCUMENT]
//   render_bench FOLDER... --one-server ROUNDS [--no-fresh]
//
// With --warm, DOCUMENT is rendered once before the children are forked, as by a worker's
// pubserver that has converted a file already: each child then pays what its document costs,
// not the server's one-time set-up (fonts, the hyphenation patterns, the libraries' own).
//
// With --one-server, every document is first rendered in a fresh child (its peak), then all of
// them ROUNDS times over in this one process, as one server converting an archive would: it
// prints the resident size after each round, the process's peak and that peak against the
// largest peak of any one document in a fresh server. --no-fresh leaves the children out (to
// run the rounds under heaptrack or massif alone).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pubserver/server/malloc_arenas.h"
#include "pubserver/server/quiet_library_logs.h"
#include "render/render.h"

namespace {

struct Measure {
  bool converted = false;
  double seconds = 0;
  double cpu_seconds = 0;
  long peak_kib = 0;
  std::uintmax_t pdf_bytes = 0;
};

double seconds_of(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

Measure measure(const std::string& source, const std::string& target) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const auto result = pubserver::render_pub_to_pdf(source, target);
    _exit(result ? 0 : 1);
  }
  Measure out;
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) < 0) return out;
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  out.converted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  out.peak_kib = usage.ru_maxrss;
  std::error_code error;
  if (out.converted) out.pdf_bytes = std::filesystem::file_size(target, error);
  if (error) out.pdf_bytes = 0;
  return out;
}

// A line of this process's /proc status, in KiB (0 where it cannot be read): VmRSS, the
// resident size; RssAnon, what of it is the process's own memory; RssFile, mapped files.
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return 0;
}

// The mapped files that take most of this process's resident size, largest first, from
// /proc/self/smaps: the fonts and libraries a server keeps mapped.
std::vector<std::pair<long, std::string>> resident_files(std::size_t most) {
  std::ifstream smaps("/proc/self/smaps");
  std::map<std::string, long> by_file;
  std::string line;
  std::string file;
  while (std::getline(smaps, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
      const std::size_t slash = line.find('/');
      file = slash == std::string::npos ? std::string() : line.substr(slash);
    } else if (!file.empty() && line.rfind("Rss:", 0) == 0) {
      by_file[file] += std::atol(line.c_str() + 4);
    }
  }
  std::vector<std::pair<long, std::string>> files;
  for (const auto& [name, kib] : by_file) files.emplace_back(kib, name);
  std::sort(files.rbegin(), files.rend());
  if (files.size() > most) files.resize(most);
  return files;
}

long own_peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::vector<std::filesystem::path> documents_under(const std::string& folder) {
  std::vector<std::filesystem::path> documents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (entry.is_regular_file() && extension == ".pub") documents.push_back(entry.path());
  }
  std::sort(documents.begin(), documents.end());
  return documents;
}

struct Options {
  std::vector<std::string> folders;
  int repeats = 3;
  std::string warm;
  int rounds = 0;  // one server's rounds over every document; 0 for a child a document
  bool fresh = true;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool has_value = i + 1 < argc;
    if (argument == "--warm" && has_value) {
      options.warm = argv[++i];
    } else if (argument == "--repeats" && has_value) {
      options.repeats = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--one-server" && has_value) {
      options.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--no-fresh") {
      options.fresh = false;
    } else if (!argument.empty() && argument[0] == '-') {
      return false;
    } else if (argument.find_first_not_of("0123456789") == std::string::npos && !std::filesystem::is_directory(argument)) {
      options.repeats = std::max(1, std::atoi(argument.c_str()));  // the older form: FOLDER REPEATS
    } else {
      options.folders.push_back(argument);
    }
  }
  return !options.folders.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s FOLDER... [--repeats N] [--warm DOCUMENT]\n"
                 "       %s FOLDER... --one-server ROUNDS [--no-fresh]\n",
                 argv[0], argv[0]);
    return 2;
  }
  // Set up as the server sets itself up, before the children are forked.
  pubserver::quiet_library_logs();
  pubserver::share_few_malloc_arenas();
  std::vector<std::pair<std::filesystem::path, std::string>> documents;  // path, name shown
  for (const std::string& folder : options.folders) {
    for (const auto& path : documents_under(folder)) {
      const std::string shown = options.folders.size() > 1
                                    ? (std::filesystem::path(folder).filename() / std::filesystem::relative(path, folder)).string()
                                    : std::filesystem::relative(path, folder).string();
      documents.emplace_back(path, shown);
    }
  }
  const std::string target = (std::filesystem::temp_directory_path() / ("render-bench-" + std::to_string(getpid()) + ".pdf")).string();
  if (!options.warm.empty()) {
    const auto warmed = pubserver::render_pub_to_pdf(options.warm, target);
    pubserver::return_freed_memory();
    std::filesystem::remove(target);
    if (!warmed) {
      std::fprintf(stderr, "%s: %s\n", argv[0], warmed.error().c_str());
      return 1;
    }
  }

  const int repeats = options.rounds > 0 ? 1 : options.repeats;
  double total = 0;
  double total_cpu = 0;
  double worst_seconds = 0;
  long worst_kib = 0;
  std::uintmax_t total_bytes = 0;
  if (options.fresh) {
    std::printf("%-70s %-6s %10s %10s %10s %10s\n", "document", "result", "best s", "best cpu s", "peak MiB", "PDF KiB");
    for (const auto& [document, name] : documents) {
      Measure best;
      best.seconds = 1e9;
      best.cpu_seconds = 1e9;
      for (int i = 0; i < repeats; ++i) {
        const Measure run = measure(document.string(), target);
        best.converted = run.converted;
        best.seconds = std::min(best.seconds, run.seconds);
        best.cpu_seconds = std::min(best.cpu_seconds, run.cpu_seconds);
        best.peak_kib = std::max(best.peak_kib, run.peak_kib);
        best.pdf_bytes = run.pdf_bytes;
      }
      std::filesystem::remove(target);
      total += best.seconds;
      total_cpu += best.cpu_seconds;
      total_bytes += best.pdf_bytes;
      worst_seconds = std::max(worst_seconds, best.seconds);
      worst_kib = std::max(worst_kib, best.peak_kib);
      std::printf("%-70s %-6s %10.3f %10.3f %10.1f %10.1f\n", name.c_str(), best.converted ? "ok" : "failed",
                  best.seconds, best.cpu_seconds, best.peak_kib / 1024.0, best.pdf_bytes / 1024.0);
    }
    std::printf("%zu documents: %.2f s in all, %.2f s of CPU (best of %d each), slowest %.3f s, largest peak "
                "%.1f MiB, PDFs %.1f MiB\n",
                documents.size(), total, total_cpu, repeats, worst_seconds, worst_kib / 1024.0,
                total_bytes / 1048576.0);
  }
  if (options.rounds == 0) return 0;

  std::printf("one server, %d rounds over %zu documents:\n", options.rounds, documents.size());
  for (int round = 1; round <= options.rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    int converted = 0;
    for (const auto& [document, name] : documents) {
      const long before = own_peak_kib();
      const long resident_before = status_kib("RssAnon");
      if (pubserver::render_pub_to_pdf(document.string(), target)) ++converted;
      // As the server does after each document.
      pubserver::return_freed_memory();
      std::filesystem::remove(target);
      if (own_peak_kib() > before + 1024) {
        std::printf("  the peak rose to %.1f MiB with %s (own memory before it %.1f MiB, after %.1f)\n",
                    own_peak_kib() / 1024.0, name.c_str(), resident_before / 1024.0, status_kib("RssAnon") / 1024.0);
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("round %d: %d converted in %.2f s, resident %.1f MiB (own %.1f, files %.1f), peak so far %.1f MiB\n",
                round, converted, seconds, status_kib("VmRSS") / 1024.0, status_kib("RssAnon") / 1024.0,
                status_kib("RssFile") / 1024.0, own_peak_kib() / 1024.0);
    std::fflush(stdout);
  }
  std::printf("mapped files resident at the end:\n");
  for (const auto& [kib, file] : resident_files(10)) std::printf("  %8.1f MiB %s\n", kib / 1024.0, file.c_str());
  const long peak = own_peak_kib();
  if (options.fresh && worst_kib > 0) {
    std::printf("one server's peak %.1f MiB, the largest fresh peak %.1f MiB: %.2f times\n", peak / 1024.0,
                worst_kib / 1024.0, static_cast<double>(peak) / worst_kib);
  } else {
    std::printf("one server's peak %.1f MiB\n", peak / 1024.0);
  }
  return 0;
}
