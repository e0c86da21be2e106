// Time and peak memory of the renderer per document: each document is rendered in a
// child process of its own (as pubserver's worker would), and the child's peak resident
// size comes from wait4's resource usage.
//
//   render_bench FOLDER [REPEATS] [--warm DOCUMENT]
//
// With --warm, DOCUMENT is rendered once before the children are forked, as by a worker's
// pubserver that has converted a file already: each child then pays what its document costs,
// not the server's one-time set-up (fonts, the hyphenation patterns, the libraries' own).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/render.h"

namespace {

struct Measure {
  bool converted = false;
  double seconds = 0;
  long peak_kib = 0;
};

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
  out.converted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  out.peak_kib = usage.ru_maxrss;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string warm;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--warm" && i + 1 < argc) {
      warm = argv[++i];
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.empty() || positional.size() > 2) {
    std::fprintf(stderr, "usage: %s FOLDER [REPEATS] [--warm DOCUMENT]\n", argv[0]);
    return 2;
  }
  const std::string folder = positional[0];
  const int repeats = positional.size() > 1 ? std::max(1, std::atoi(positional[1].c_str())) : 3;
  std::vector<std::filesystem::path> documents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (entry.is_regular_file() && extension == ".pub") documents.push_back(entry.path());
  }
  std::sort(documents.begin(), documents.end());
  const std::string target = (std::filesystem::temp_directory_path() / ("render-bench-" + std::to_string(getpid()) + ".pdf")).string();
  if (!warm.empty()) {
    const auto warmed = pubserver::render_pub_to_pdf(warm, target);
    std::filesystem::remove(target);
    if (!warmed) {
      std::fprintf(stderr, "%s: %s\n", argv[0], warmed.error().c_str());
      return 1;
    }
  }

  std::printf("%-70s %-6s %10s %10s\n", "document", "result", "best s", "peak MiB");
  double total = 0;
  double worst_seconds = 0;
  long worst_kib = 0;
  for (const auto& document : documents) {
    Measure best;
    best.seconds = 1e9;
    for (int i = 0; i < repeats; ++i) {
      const Measure run = measure(document.string(), target);
      best.converted = run.converted;
      best.seconds = std::min(best.seconds, run.seconds);
      best.peak_kib = std::max(best.peak_kib, run.peak_kib);
    }
    std::filesystem::remove(target);
    total += best.seconds;
    worst_seconds = std::max(worst_seconds, best.seconds);
    worst_kib = std::max(worst_kib, best.peak_kib);
    const std::string name = std::filesystem::relative(document, folder).string();
    std::printf("%-70s %-6s %10.3f %10.1f\n", name.c_str(), best.converted ? "ok" : "failed", best.seconds,
                best.peak_kib / 1024.0);
  }
  std::printf("%zu documents: %.2f s in all (best of %d each), slowest %.3f s, largest peak %.1f MiB\n",
              documents.size(), total, repeats, worst_seconds, worst_kib / 1024.0);
  return 0;
}
