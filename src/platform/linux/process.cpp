#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <memory>
#include <string_view>

#include "common/ascii.h"
#include "common/unicode.h"
#include "platform/automation_runtime.h"
#include "platform/linux/com/proxy.h"
#include "platform/linux/pidfd.h"
#include "platform/linux/unique_fd.h"

namespace tarvoke::platform {

namespace {

// The whole of a small /proc file; empty when it cannot be read (the process may be gone).
std::string read_small_file(const std::string& path) {
  std::string content;
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return content;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  return content;
}

// The number after `key` on its line of a /proc file ("Pid:\t42", "RssAnon:\t  1024 kB").
std::optional<std::uint64_t> field_number(std::string_view content, std::string_view key) {
  std::size_t at = 0;
  while (at < content.size()) {
    const std::size_t end = std::min(content.find('\n', at), content.size());
    std::string_view line = content.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    std::uint64_t number = 0;
    const auto [stop, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error != std::errc() || stop == line.data()) return std::nullopt;
    return number;
  }
  return std::nullopt;
}

// The process a pidfd refers to, while it runs: the kernel writes -1 once it has ended.
std::optional<std::uint64_t> pid_of_pidfd(int fd) {
  const std::string content = read_small_file("/proc/self/fdinfo/" + std::to_string(fd));
  const auto pid = field_number(content, "Pid:");
  if (!pid || *pid == 0) return std::nullopt;
  return pid;
}

std::string_view base_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The executable's file name from the /proc/PID/exe link, which only the process's owner
// (or a privileged reader) may follow.
std::optional<std::string> name_from_exe_link(const std::string& proc_dir) {
  char target[PATH_MAX];
  const ssize_t length = ::readlink((proc_dir + "/exe").c_str(), target, sizeof target);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return std::nullopt;
  std::string_view path(target, static_cast<size_t>(length));
  // An executable replaced or removed while it runs (a rebuilt server) keeps running under its
  // old name; the kernel only marks the link.
  constexpr std::string_view deleted_mark = " (deleted)";
  if (path.ends_with(deleted_mark)) path.remove_suffix(deleted_mark.size());
  const auto name = base_name(path);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

// argv[0]'s base name; empty for kernel threads and for processes that cleared it.
std::optional<std::string> name_from_command_line(const std::string& proc_dir) {
  const std::string command_line = read_small_file(proc_dir + "/cmdline");
  const std::string_view first(command_line.c_str());  // up to the first NUL
  const auto name = base_name(first);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

struct StatFields {
  std::string comm;
  ProcessId parent = 0;
};

// /proc/PID/stat is "pid (comm) state ppid ...". comm may itself hold spaces and
// parentheses, so it ends at the last ')' of the line.
std::optional<StatFields> read_stat(const std::string& proc_dir) {
  const std::string stat = read_small_file(proc_dir + "/stat");
  const auto open = stat.find('(');
  const auto close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  std::string_view rest = std::string_view(stat).substr(close + 1);
  // " S 1234 ..."
  if (rest.size() < 4 || rest[0] != ' ' || rest[2] != ' ') return std::nullopt;
  rest.remove_prefix(3);
  ProcessId parent = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
  if (error != std::errc()) return std::nullopt;
  return StatFields{std::string(stat, open + 1, close - open - 1), parent};
}

std::optional<ProcessId> parse_pid(const char* name) {
  const std::string_view text(name);
  ProcessId pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (error != std::errc() || end != text.data() + text.size() || pid == 0) return std::nullopt;
  return pid;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::vector<ProcessEntry> snapshot_processes() {
  std::vector<ProcessEntry> entries;
  // glibc opens the directory with O_CLOEXEC.
  const std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
  if (!proc) return entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(proc.get());
    if (entry == nullptr) break;  // the end, or an error that ends the walk all the same
    const auto pid = parse_pid(entry->d_name);
    if (!pid) continue;
    const std::string proc_dir = std::string("/proc/") + entry->d_name;
    // A process that ended since the directory was read has no stat any more: left out.
    auto stat = read_stat(proc_dir);
    if (!stat) continue;
    // The kernel's comm is cut at 15 bytes, so it is only the last resort.
    auto name = name_from_exe_link(proc_dir);
    if (!name) name = name_from_command_line(proc_dir);
    if (!name) name = std::move(stat->comm);
    entries.push_back(ProcessEntry{*pid, stat->parent, utf8_valid(*name)});
  }
  return entries;
}

std::string server_image_name() { return "pubserver"; }

std::string launcher_image_name() {
  // The server is spawned by this very process, so its parent carries this program's image.
  // Read once: the name of a running executable does not change.
  static const std::string name = [] {
    auto own = name_from_exe_link("/proc/self");
    if (!own) own = name_from_command_line("/proc/self");
    if (!own) {
      auto stat = read_stat("/proc/self");
      own = stat ? stat->comm : std::string();
    }
    return ascii_lowered(utf8_valid(*own));
  }();
  return name;
}

ProcessId current_process_id() { return static_cast<ProcessId>(::getpid()); }

bool process_is_gone(ProcessId pid) {
  if (pid == 0 || pid > static_cast<ProcessId>(INT_MAX)) return false;
  // EPERM: it runs, under another user.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::optional<ProcessId> process_of_window(std::int32_t) { return std::nullopt; }

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept = default;
ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept = default;
ProcessHandle::~ProcessHandle() = default;

std::optional<ProcessHandle> ProcessHandle::open(ProcessId pid) {
  if (pid == 0 || pid > static_cast<ProcessId>(INT_MAX)) return std::nullopt;
  ProcessHandle handle;
  handle.fd_ = open_pidfd(static_cast<pid_t>(pid));
  if (!handle.fd_) return std::nullopt;
  return handle;
}

std::optional<ProcessHandle> ProcessHandle::adopt(UniqueFd pidfd) {
  if (!pidfd) return std::nullopt;
  ProcessHandle handle;
  handle.fd_ = std::move(pidfd);
  return handle;
}

std::optional<ProcessHandle> server_process_of(IDispatch* object) {
  return ProcessHandle::adopt(com::server_pidfd_of(object));
}

bool ProcessHandle::terminate() const { return kill_through_pidfd(fd_); }

void ProcessHandle::close() { fd_.reset(); }

bool ProcessHandle::is_open() const { return static_cast<bool>(fd_); }

std::optional<std::uint64_t> ProcessHandle::resident_bytes() const {
  if (!fd_) return std::nullopt;
  const auto pid = pid_of_pidfd(fd_.get());
  if (!pid) return std::nullopt;
  // The process's own pages (heap, stacks, what it mapped anonymously), not the libraries' and
  // fonts' pages it maps: those are shared with every process and the page cache, and the
  // kernel takes them back when it needs them.
  const auto kib = field_number(read_small_file("/proc/" + std::to_string(*pid) + "/status"), "RssAnon:");
  // Asked again: had the process ended meanwhile, its number could have gone to another.
  if (!kib || pid_of_pidfd(fd_.get()) != pid) return std::nullopt;
  return *kib * 1024;
}

}  // namespace tarvoke::platform
