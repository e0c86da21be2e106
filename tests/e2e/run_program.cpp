#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tarvoke::e2e {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string. Reading to the end rather than by size also
// suits /proc, whose files report a size of 0.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> merged_environment(const std::map<std::string, std::string>& overrides) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // The test's own settings must not leak into a run that does not ask for them.
  for (const char* name : {"TARVOKE_WORKERS", "TARVOKE_TIMEOUT_SECS", "TARVOKE_KEEP_GOING", "TARVOKE_SERVER_MEMORY_MB", "TARVOKE_SKIP_CURRENT",
                           "TARVOKE_OUTPUT_DIR", "TARVOKE_REPORT", "TARVOKE_SHARD", "PUBSERVER_FAULTS",
                           "PUBSERVER_STATE"}) {
    merged.erase(name);
  }
  for (const auto& [name, value] : overrides) merged[name] = value;
  std::vector<std::string> result;
  for (const auto& [name, value] : merged) result.push_back(name + "=" + value);
  return result;
}

}  // namespace

std::string tarvoke_binary() { return std::string(TARVOKE_BINARY_DIR) + "/tarvoke"; }
std::string pubserver_binary() { return std::string(TARVOKE_BINARY_DIR) + "/pubserver"; }

namespace {

// The program and its operands, and the environment of a run, as execve takes them; built
// before fork, so the child only reads them.
class ExecArguments {
 public:
  ExecArguments(const std::vector<std::string>& operands, const RunOptions& options)
      : arguments_{options.binary.empty() ? tarvoke_binary() : options.binary},
        environment_(merged_environment(options.environment)) {
    arguments_.insert(arguments_.end(), operands.begin(), operands.end());
    // Pointers are taken only once the vector has its final size: growing it later could move the
    // strings and leave argv_ dangling.
    for (const auto& argument : arguments_) argv_.push_back(const_cast<char*>(argument.c_str()));
    argv_.push_back(nullptr);
    for (const auto& entry : environment_) envp_.push_back(const_cast<char*>(entry.c_str()));
    envp_.push_back(nullptr);
  }
  char* const* argv() const { return argv_.data(); }
  char* const* envp() const { return envp_.data(); }

 private:
  std::vector<std::string> arguments_;
  std::vector<std::string> environment_;
  // These point into the strings above, so the object must live until the fork, and a copy of it
  // would still point at the original's strings.
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

}  // namespace

int start_tarvoke(const std::vector<std::string>& operands, const RunOptions& options, const std::string& out_file,
                  const std::string& err_file) {
  const ExecArguments exec(operands, options);
  char* const* argv = exec.argv();
  char* const* envp = exec.envp();

  const std::string input = options.input.empty() ? std::string("/dev/null") : options.input;
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stream buffers the child copied from the test process. 126
    // tells a failed setup from 127, a failed exec.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(126);
    // The files are already open, so the new user needs no right to create them. The group goes
    // first, because after setuid the process may no longer change it.
    if (options.run_as_uid && (setgid(*options.run_as_uid) != 0 || setuid(*options.run_as_uid) != 0)) _exit(126);
    execve(argv[0], argv, envp);
    _exit(127);
  }
  return child;
}

namespace {

// Runs tarvoke with a pseudo-terminal as its standard output and error, collecting what the
// terminal receives until the last writer is gone.
RunResult run_on_terminal(const std::vector<std::string>& operands, const RunOptions& options) {
  RunResult result;
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return result;
  const ExecArguments exec(operands, options);
  char* const* argv = exec.argv();
  char* const* envp = exec.envp();

  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0) _exit(126);
    close(master);
    // The user's terminal: the controlling one of a session of its own, which /dev/tty reaches.
    if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(126);
    if (options.run_as_uid && (setgid(*options.run_as_uid) != 0 || setuid(*options.run_as_uid) != 0)) _exit(126);
    execve(argv[0], argv, envp);
    _exit(127);
  }
  close(slave);
  const auto deadline = std::chrono::steady_clock::now() + options.limit;
  char buffer[4096];
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) > 0) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // EIO: no process holds the terminal any more
      result.out.append(buffer, static_cast<std::size_t>(got));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      break;
    }
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace

RunResult run_tarvoke(const std::vector<std::string>& operands, const RunOptions& options) {
  if (options.on_terminal) return run_on_terminal(operands, options);
  // The process id keeps test processes running side by side apart; runs within one process reuse
  // the names, so they must follow one another.
  const std::string base = (fs::temp_directory_path() / ("tarvoke-e2e-run-" + std::to_string(getpid()))).string();
  const std::string out_file = base + ".out";
  const std::string err_file = base + ".err";
  const pid_t child = start_tarvoke(operands, options, out_file, err_file);

  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + options.limit;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A child ended by a signal, such as the SIGKILL above, has no exit status of its own and is
  // reported as -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = read_file(out_file);
  result.err = read_file(err_file);
  unlink(out_file.c_str());
  unlink(err_file.c_str());
  return result;
}

namespace {

// Servers whose tarvoke has gone are re-parented to this test process rather than to init, so a
// leftover of these runs is told apart from the servers that other tests, running at the same
// moment, start for themselves.
const bool became_subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;

}  // namespace

std::vector<int> running_pubservers() {
  // Reap whatever was orphaned to us and has died meanwhile.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  std::vector<int> found;
  if (!became_subreaper) return found;
  const std::string own_pid = std::to_string(getpid());
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file((entry.path() / "stat").string());
    const auto name_end = stat.rfind(')');
    // A process that ended since the listing reads as empty text and is passed over here.
    if (name_end == std::string::npos) continue;
    // The name may itself hold spaces or brackets, hence the search from the end. In "812
    // (pubserver) S 700" the last bracket is at 14, so the fields start at 16: state S, parent
    // 700.
    std::istringstream fields(stat.substr(name_end + 2));
    std::string state;
    std::string parent;
    fields >> state >> parent;
    if (parent == own_pid && stat.find("(pubserver)") != std::string::npos) found.push_back(std::stoi(name));
  }
  return found;
}

std::vector<int> pubservers_left_after(std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (;;) {
    auto left = running_pubservers();
    // Looks at least once, even with no grace, and returns as soon as none is left; a result that
    // is not empty holds the servers still there after the deadline.
    if (left.empty() || std::chrono::steady_clock::now() > deadline) return left;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::vector<std::string> lines_with(const std::string& text, const std::string& fragment) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Matches anywhere in the line and takes a line once, however often the fragment occurs in it.
    if (line.find(fragment) != std::string::npos) found.push_back(line);
  }
  return found;
}

}  // namespace tarvoke::e2e
