// Discovery over a generated tree, side by side with `find DIR -name '*.pub'` on the same tree,
// and the heap that discovery holds at its peak. See README.md.

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "discovery/discovery.h"

// POSIX leaves it to the program to declare this. time_find passes it on so that the child gets
// the same environment as the benchmark.
extern char** environ;

// Live heap bytes and their peak, counted in every allocation of the process.
namespace {
std::atomic<std::size_t> live_bytes{0};
// The highest live_bytes since run_discovery last reset it, not since the process started.
std::atomic<std::size_t> peak_bytes{0};

// Counts the usable size of the block, not the size asked for, because counted_release gets only
// the pointer and has to subtract the same number that was added here.
void* counted_allocation(std::size_t size) {
  // malloc(0) may return null, which the next line would take for exhausted memory, so an empty
  // request asks for one byte.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t now = live_bytes += malloc_usable_size(block);
  std::size_t peak = peak_bytes.load();
  // Raises the peak without a lock. A failed exchange reloads `peak`: with now 700 and peak 500,
  // if another thread stores 900 first, `peak` becomes 900 and the loop ends without lowering it.
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return block;
}

void counted_release(void* block) {
  if (block == nullptr) return;
  // The size has to be read before free, after which the block may no longer be queried.
  live_bytes -= malloc_usable_size(block);
  std::free(block);
}
}  // namespace

// The new and delete forms must stay replaced as a set: a block that skipped one side would leave
// live_bytes too high or take it below zero.
void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
void operator delete(void* block) noexcept { counted_release(block); }
void operator delete[](void* block) noexcept { counted_release(block); }
// The size the compiler passes is ignored, since it is the requested size and may be smaller than
// the usable size that was counted.
void operator delete(void* block, std::size_t) noexcept { counted_release(block); }
void operator delete[](void* block, std::size_t) noexcept { counted_release(block); }

namespace {

// `entries` covers folders, files and links together, and generate makes as many files as the
// other two leave room for. The command line in main sets neither `depth` nor `links`, so these
// keep their defaults.
struct Options {
  int entries = 100000;
  int pub_files = 10000;
  int depth = 20;
  int links = 100;
  int rounds = 7;
  std::string folder;  // empty: a new folder under the temporary directory
};

struct TreeShape {
  int depth = 0;
  int folders = 0;
  int files = 0;
  int pubs = 0;
  int links = 0;
};

void create_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

// A tree of `entries` entries in all: one chain of folders `depth` deep, further folders hung
// at random depths, files spread at random (`pub_files` of them named .pub), and `links` links:
// to .pub files (duplicates for de-duplication), to folders and under other names.
TreeShape generate(const std::string& root, const Options& options) {
  // The fixed seed gives the same tree for the same options on each run. Raw draws with a modulo
  // keep it the same across standard libraries too, which a standard distribution would not
  // promise.
  std::mt19937 random(20240601);
  TreeShape shape;
  struct Folder {
    std::string path;
    int depth;
  };
  // Element 0 is the root itself, which exists already. That is why the folder counts below
  // subtract one and the mkdir loop starts at 1.
  std::vector<Folder> folders{{root, 0}};
  const int folder_count = options.entries / 20;
  // The chain comes first, so one folder is sure to reach the full depth whatever the random part
  // does. It also provides /level1, which add_plain_files relies on.
  for (int level = 1; level <= options.depth; ++level) {
    folders.push_back({folders.back().path + "/level" + std::to_string(level), level});
  }
  while (static_cast<int>(folders.size()) - 1 < folder_count) {
    const Folder& parent = folders[random() % folders.size()];
    // A parent at the depth limit is drawn again. The root stays in the draw, so with a depth of
    // at least 1 a usable parent can always turn up.
    if (parent.depth >= options.depth) continue;
    // The new path is built from `parent` before push_back may move the vector's storage. After
    // this call `parent` must not be used.
    folders.push_back({parent.path + "/f" + std::to_string(folders.size()), parent.depth + 1});
  }
  // Folders are appended after their parents, so making them in vector order never meets a missing
  // parent.
  for (std::size_t i = 1; i < folders.size(); ++i) {
    if (::mkdir(folders[i].path.c_str(), 0755) != 0) {
      std::perror(folders[i].path.c_str());
      std::exit(1);
    }
  }
  shape.folders = static_cast<int>(folders.size()) - 1;
  shape.depth = options.depth;

  std::vector<std::string> pubs;
  // With the defaults: 100000 / 20 = 5000 folders and 100 links leave 94900 files, of which 10000
  // are .pub and 84900 .txt.
  const int file_count = options.entries - shape.folders - options.links;
  for (int i = 0; i < file_count; ++i) {
    const Folder& folder = folders[random() % folders.size()];
    const bool pub = i < options.pub_files;
    const std::string path = folder.path + "/file" + std::to_string(i) + (pub ? ".pub" : ".txt");
    create_file(path);
    if (pub) pubs.push_back(path);
  }
  shape.files = file_count;
  shape.pubs = options.pub_files;

  for (int i = 0; i < options.links; ++i) {
    const Folder& folder = folders[random() % folders.size()];
    std::string target;
    std::string name = folder.path + "/link" + std::to_string(i);
    // Out of 100 links, 50 are .pub names for .pub files, 25 point to folders and 25 are .txt
    // names for .pub files. A folder target can be the root or a folder above the link, which
    // makes a cycle for a walk that follows links.
    switch (i % 4) {
      case 0:
      case 1: target = pubs[random() % pubs.size()]; name += ".pub"; break;
      case 2: target = folders[random() % folders.size()].path; break;
      default: target = pubs[random() % pubs.size()]; name += ".txt"; break;
    }
    if (::symlink(target.c_str(), name.c_str()) != 0) {
      std::perror(name.c_str());
      std::exit(1);
    }
  }
  shape.links = options.links;
  return shape;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double time_find(const std::string& root) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The names found go to /dev/null, so that the cost of a terminal or pipe stays out of the
  // measured time.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "find";
  std::string pattern_option = "-name";
  std::string pattern = "*.pub";
  std::string folder = root;
  // The arguments reach find without a shell, so the pattern needs no quotes. The strings are
  // local copies because argv takes pointers to non-const characters.
  char* argv[] = {program.data(), folder.data(), pattern_option.data(), pattern.data(), nullptr};
  // The measured time includes starting the find process and waiting for it to end, not only its
  // walk.
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawnp(&child, "find", &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot run find\n");
    std::exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const double elapsed = seconds_since(start);
  posix_spawn_file_actions_destroy(&actions);
  return elapsed;
}

struct DiscoveryRun {
  double discover_seconds = 0;
  double dedupe_seconds = 0;
  std::size_t found = 0;
  std::size_t kept = 0;
  std::size_t rejected = 0;
  std::size_t peak_heap = 0;  // above what was live before the run
};

DiscoveryRun run_discovery(const std::string& root) {
  DiscoveryRun run;
  const std::size_t before = live_bytes.load();
  // Without this reset a higher peak from an earlier run, or from generating the tree, would be
  // reported as this run's.
  peak_bytes = before;
  {
    auto start = std::chrono::steady_clock::now();
    tarvoke::InputList list = tarvoke::discover_inputs({root});
    run.discover_seconds = seconds_since(start);
    // Has to be read before dedupe_files, which works on this same list; `kept` is its size
    // afterwards.
    run.found = list.files.size();
    run.rejected = list.rejected.size();
    start = std::chrono::steady_clock::now();
    tarvoke::dedupe_files(list.files);
    run.dedupe_seconds = seconds_since(start);
    run.kept = list.files.size();
  }
  run.peak_heap = peak_bytes.load() - before;
  return run;
}

// Takes a copy because it sorts. Seven values give index 3, the middle one; an even count gives
// the upper of the two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void measure(const std::string& label, const std::string& root, const TreeShape& shape, int rounds) {
  std::printf("\n%s: %d folders up to %d deep, %d files (%d .pub), %d links\n", label.c_str(), shape.folders,
              shape.depth, shape.files, shape.pubs, shape.links);
  time_find(root);  // warm the caches for both
  run_discovery(root);
  std::vector<double> find_times, discover_times, total_times;
  // The counts and the peak heap printed below come from the last round alone, while the times are
  // medians over the rounds.
  DiscoveryRun last;
  // Both are timed in each round, so a slow spell of the machine tends to hit find and discovery
  // alike.
  for (int round = 0; round < rounds; ++round) {
    find_times.push_back(time_find(root));
    last = run_discovery(root);
    discover_times.push_back(last.discover_seconds);
    // Summed per round before taking the median, since the sum of two medians need not be the
    // median of the sums.
    total_times.push_back(last.discover_seconds + last.dedupe_seconds);
  }
  const double find_median = median(find_times);
  const double discover_median = median(discover_times);
  const double total_median = median(total_times);
  std::printf("  found %zu, kept %zu after de-duplication, rejected %zu\n", last.found, last.kept, last.rejected);
  std::printf("  find -name '*.pub'         %8.1f ms (median of %d)\n", find_median * 1e3, rounds);
  std::printf("  discover_inputs            %8.1f ms  %.2f x find\n", discover_median * 1e3,
              discover_median / find_median);
  std::printf("  discover_inputs + dedupe   %8.1f ms  %.2f x find  (bound: 1.50)\n", total_median * 1e3,
              total_median / find_median);
  std::printf("  peak heap during the run   %8.1f KiB, %.0f bytes per file found\n", last.peak_heap / 1024.0,
              last.found ? static_cast<double>(last.peak_heap) / last.found : 0.0);
}

void add_plain_files(const std::string& root, int count) {
  // More entries that discovery passes over, all in one folder of the tree.
  const std::string folder = root + "/level1/extra";
  ::mkdir(folder.c_str(), 0755);
  for (int i = 0; i < count; ++i) create_file(folder + "/plain" + std::to_string(i) + ".txt");
}

int parse_int(const char* text) { return std::atoi(text); }

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--entries") options.entries = parse_int(argv[i + 1]);
    else if (name == "--pub-files") options.pub_files = parse_int(argv[i + 1]);
    else if (name == "--rounds") options.rounds = parse_int(argv[i + 1]);
    else if (name == "--folder") options.folder = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: %s [--entries N] [--pub-files N] [--rounds N] [--folder EMPTY_DIR]\n", argv[0]);
      return 2;
    }
  }
  std::string root = options.folder;
  // Only a temporary folder made here is deleted at the end; a folder named with --folder is left
  // with the tree in it.
  bool remove_after = false;
  if (root.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvoke-discovery-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so afterwards `pattern` holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    root = pattern;
    remove_after = true;
  }
  std::printf("generating in %s ...\n", root.c_str());
  TreeShape shape = generate(root, options);
  measure("tree", root, shape, options.rounds);

  // The same files found in a tree with twice the entries: the heap should not follow.
  const int extra = options.entries;
  add_plain_files(root, extra);
  // The tree is extended, not generated anew, so its shape is adjusted by hand: by default 94900
  // files become 194900.
  shape.files += extra;
  measure("same tree with " + std::to_string(extra) + " more plain files", root, shape, options.rounds);

  if (remove_after) std::filesystem::remove_all(root);
  return 0;
}
