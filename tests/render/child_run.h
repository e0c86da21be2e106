#pragma once
// Runs the renderer in a child process under a memory and time limit, with its standard
// output and error captured: a crash, a hang or a word on stdout/stderr is then seen.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "scratch_folder.h"

namespace pubserver::testing {

struct ChildOutcome {
  bool exited = false;
  int exit_code = -1;
  int signal = 0;
  std::string output;  // stdout and stderr together
};

inline ChildOutcome run_render_child(const std::string& source, const std::string& target, const std::string& output_file,
                                     unsigned seconds = 30, rlim_t memory_bytes = rlim_t{1} << 30) {
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(120);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Sanitizers reserve terabytes of address space up front; they cannot run under a cap.
    const rlimit memory{memory_bytes, memory_bytes};
    setrlimit(RLIMIT_AS, &memory);
#else
    (void)memory_bytes;
#endif
    alarm(seconds);  // kept across exec: a hang ends with SIGALRM
    execl(RENDER_ONE, RENDER_ONE, source.c_str(), target.c_str(), static_cast<char*>(nullptr));
    _exit(121);
  }
  ChildOutcome outcome;
  if (child < 0) return outcome;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  outcome.exited = WIFEXITED(status);
  outcome.exit_code = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  outcome.output = read_file(output_file);
  return outcome;
}

}  // namespace pubserver::testing
