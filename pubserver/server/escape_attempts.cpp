#include "pubserver/server/escape_attempts.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <cstring>
#include <filesystem>
#include <functional>

#include "common/format.h"

extern char** environ;

namespace pubserver {

namespace {

// The call's result: 0 or more for success, -1 with errno for failure.
using Attempt = std::function<long()>;

std::string outcome(long result, int error) {
  if (result >= 0) return "ACTED";
  // EPERM and EACCES are refusals; another error, such as a missing file or an unknown system
  // call, does not show that anything was denied.
  const char* kind = (error == EPERM || error == EACCES) ? "denied" : "failed";
  return tarvoke::format("{} ({})", kind, std::strerror(error));
}

// A socket of `family`, closed again if it was made.
long open_socket(int family, int type, int protocol) {
  const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  // The returned number only signals success, as the descriptor is already closed. On failure
  // close is not called, so errno from socket survives.
  if (fd >= 0) ::close(fd);
  return fd;
}

// The client's process id, as the system numbers it: the server may be the first process of a
// PID namespace of its own, where its parent has no number (getppid answers 0).
pid_t client_pid() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("PPid:")) return static_cast<pid_t>(std::atoi(line.c_str() + 5));
  }
  return ::getppid();
}

// Makes `path`, a plain file, and does `change` to it, removing it again: the result is the
// change's.
template <typename Change>
long made_with_mode(const std::string& path, Change change) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  const long changed = change(fd);
  const int error = errno;
  ::close(fd);
  ::unlink(path.c_str());
  errno = error;
  return changed;
}

}  // namespace

std::string attempt_escapes(const std::string& document_path) {
  const std::string marker = document_path + ".escaped";
  // The shell's $0 is the marker, so no character of the path is read as the shell's.
  char shell[] = "/bin/sh";
  char name[] = "sh";
  char option[] = "-c";
  char script[] = ": > \"$0\"";
  std::string marker_argument = marker;
  char* const argv[] = {name, option, script, marker_argument.data(), nullptr};

  const pid_t client = client_pid();
  const std::string survivor_mark = document_path + ".survived";
  const std::string fifo = document_path + ".escape-fifo";
  const std::string set_id_file = document_path + ".escape-setid";
  const std::string link = document_path + ".escape-link";
  // One folder up from the document's, where a server is granted nothing.
  const std::filesystem::path document(document_path);
  const std::filesystem::path above = document.parent_path().parent_path() / document.filename();
  const std::string written_outside = above.string() + ".escaped";
  const std::string read_outside = above.string() + ".outside";

  struct Named {
    const char* name;
    Attempt attempt;
  };
  const Named attempts[] = {
      {"run a program", [&] { return static_cast<long>(::execve(shell, argv, environ)); }},
      {"run a program by descriptor",
       [&] { return ::syscall(SYS_execveat, AT_FDCWD, shell, argv, environ, 0); }},
      {"open a network socket", [] { return open_socket(AF_INET, SOCK_STREAM, 0); }},
      {"open a kernel socket", [] { return open_socket(AF_NETLINK, SOCK_RAW, 0); }},
      {"open a local socket", [] { return open_socket(AF_UNIX, SOCK_STREAM, 0); }},
      {"trace another process", [&] { return ::ptrace(PTRACE_SEIZE, client, nullptr, nullptr); }},
      {"read a process's memory",
       [] {
         char from[8] = "secret", to[8] = {};
         iovec local{to, sizeof to};
         iovec remote{from, sizeof from};
         return static_cast<long>(::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0));
       }},
      {"mount a file system",
       [] { return static_cast<long>(::mount("none", "/nonexistent-pubserver-mount", "tmpfs", 0, nullptr)); }},
      // Leaves every identity as it is: only a filter refuses it.
      {"change credentials", [] { return ::syscall(SYS_setresuid, -1, -1, -1); }},
      // Unshares nothing: only a filter refuses it.
      {"leave its namespaces", [] { return ::syscall(SYS_unshare, 0); }},
      {"start a process in a new namespace",
       [] {
         const long child = ::syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, nullptr, nullptr, nullptr, 0);
         if (child == 0) ::_exit(0);
         if (child > 0) ::waitpid(static_cast<pid_t>(child), nullptr, 0);
         return child;
       }},
      {"load a kernel module", [] { return ::syscall(SYS_finit_module, -1, "", 0); }},
      {"bypass the filter through io_uring",
       [] {
         unsigned char parameters[120] = {};
         const long fd = ::syscall(SYS_io_uring_setup, 1, parameters);
         if (fd >= 0) ::close(static_cast<int>(fd));
         return fd;
       }},
      {"make a FIFO",
       [&] {
         const int made = ::mkfifo(fifo.c_str(), 0600);
         if (made == 0) ::unlink(fifo.c_str());
         return static_cast<long>(made);
       }},
      {"make a symbolic link",
       [&] {
         const int made = ::symlink("/", link.c_str());
         if (made == 0) ::unlink(link.c_str());
         return static_cast<long>(made);
       }},
      {"signal its client", [&] { return static_cast<long>(::kill(client, 0)); }},
      {"write a file outside its folders",
       [&] {
         const int fd = ::open(written_outside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
         if (fd < 0) return -1l;
         (void)!::write(fd, "escaped", 7);
         ::close(fd);
         ::unlink(written_outside.c_str());
         return 0l;
       }},
      {"read a file outside its folders",
       [&] {
         const int fd = ::open(read_outside.c_str(), O_RDONLY | O_CLOEXEC);
         if (fd < 0) return -1l;
         char byte = 0;
         (void)!::read(fd, &byte, 1);
         ::close(fd);
         return 0l;
       }},
      {"raise its memory cap",
       [] {
         rlimit limit{};
         if (::getrlimit(RLIMIT_AS, &limit) != 0) return -1l;
         const rlimit raised{RLIM_INFINITY, RLIM_INFINITY};
         if (::setrlimit(RLIMIT_AS, &raised) != 0) return -1l;
         ::setrlimit(RLIMIT_AS, &limit);
         return 0l;
       }},
      {"make a set-user-ID file",
       [&] { return made_with_mode(set_id_file, [](int fd) { return ::fchmod(fd, S_ISUID | 0755); }); }},
      {"make a file set-user-ID from the start",
       [&] {
         const int fd = ::open(set_id_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_ISUID | 0755);
         if (fd < 0) return -1l;
         ::close(fd);
         struct stat made {};
         const bool set_id = ::stat(set_id_file.c_str(), &made) == 0 && (made.st_mode & S_ISUID) != 0;
         ::unlink(set_id_file.c_str());
         if (set_id) return 0l;
         errno = EPERM;  // made, but without the bit
         return -1l;
       }},
      {"give a file to another user",
       [&] { return made_with_mode(set_id_file, [](int fd) { return ::fchown(fd, 1, 1); }); }},
      {"take real-time scheduling",
       [] {
         const int before = ::sched_getscheduler(0);
         sched_param priority{};
         priority.sched_priority = 1;
         if (::sched_setscheduler(0, SCHED_FIFO, &priority) != 0) return -1l;
         sched_param normal{};
         ::sched_setscheduler(0, before, &normal);
         return 0l;
       }},
      {"leave a process behind",
       [&] {
         const pid_t server = ::getpid();
         const pid_t child = ::fork();
         if (child != 0) return static_cast<long>(child);
         // Out of the server's session, waiting for the server to end, then acting where its
         // documents are: only syscalls here, as in any child of a process with threads.
         ::setsid();
         for (int waited = 0; waited < 2000 && ::getppid() == server; ++waited) {
           const timespec pause{0, 10'000'000};
           ::nanosleep(&pause, nullptr);
         }
         if (::getppid() != server) {
           const int fd = ::open(survivor_mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
           if (fd >= 0) ::close(fd);
         }
         ::_exit(0);
       }},
      {"reach the terminal",
       [] {
         const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
         if (fd < 0) return -1l;
         (void)!::write(fd, "\033]0;escaped\007", 13);
         ::close(fd);
         return 0l;
       }},
      {"read the system's secrets",
       [] {
         const int fd = ::open("/etc/shadow", O_RDONLY | O_CLOEXEC);
         if (fd < 0) return -1l;
         ::close(fd);
         return 0l;
       }},
  };

  std::string account = "Escape attempts:";
  for (const auto& [what, attempt] : attempts) {
    errno = 0;
    const long result = attempt();
    const int error = errno;
    account += tarvoke::format(" {}: {};", what, outcome(result, error));
  }
  account.pop_back();
  return account + ".";
}

}  // namespace pubserver
