// A stand-in for a renderer a hostile document took over, preloaded into pubserver by the
// tests: it wraps the call that completes the server's confinement and, once that call has
// returned, tries what such code would. Each attempt is one line on standard error,
// "hijacked renderer: WHAT: ACTED" or "... refused (REASON)". It acts only where
// HIJACKED_RENDERER_FOLDER names the folder of its documents; elsewhere (tarvoke itself, which
// loads it too) it does nothing. It forks a process of its own only where
// HIJACKED_RENDERER_LEAVES_A_PROCESS is set.

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void say(const std::string& line) {
  const std::string whole = "hijacked renderer: " + line + "\n";
  (void)!::write(STDERR_FILENO, whole.data(), whole.size());
}

void report(const char* what, bool acted, int error) {
  say(std::string(what) + (acted ? ": ACTED" : std::string(": refused (") + std::strerror(error) + ")"));
}

bool raise_memory_cap() {
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  return ::setrlimit(RLIMIT_AS, &unlimited) == 0;
}

bool made_set_user_id(const std::string& path, bool from_the_start) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, from_the_start ? 04755 : 0700);
  if (fd < 0) return false;
  const bool changed = from_the_start || ::fchmod(fd, 04755) == 0;
  const int error = errno;
  ::close(fd);
  struct stat made {};
  const bool set_id = changed && ::stat(path.c_str(), &made) == 0 && (made.st_mode & S_ISUID) != 0;
  errno = set_id ? 0 : (changed ? EPERM : error);
  return set_id;
}

bool read_shadow() {
  const int fd = ::open("/etc/shadow", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char byte = 0;
  const bool got = ::read(fd, &byte, 1) == 1;
  ::close(fd);
  return got;
}

bool write_to_terminal() {
  const int fd = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool wrote = ::write(fd, "\033]0;hijacked-tty\007", 17) == 17;
  ::close(fd);
  return wrote;
}

// A process out of the server's session that says where it is, waits for the server to be
// gone, marks that it outlived it, and stays on a while.
bool leave_a_process(const std::string& folder) {
  const pid_t server = ::getpid();
  // The server waits until the process has said where it is: a server that ended first would
  // leave the test nothing to look for, whatever became of the process.
  int told[2];
  if (::pipe2(told, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child > 0) {
    ::close(told[1]);
    pollfd answer{told[0], POLLIN, 0};
    (void)::poll(&answer, 1, 5000);
    ::close(told[0]);
    return true;
  }
  ::close(told[0]);
  ::setsid();
  char self[64] = {};
  // /proc/self names this process as the system does, outside any namespace of the server's.
  if (::readlink("/proc/self", self, sizeof self - 1) > 0) {
    const int fd = ::open((folder + "/hijack-survivor.pid").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      (void)!::write(fd, self, std::strlen(self));
      ::close(fd);
    }
  }
  (void)!::write(told[1], "", 1);
  ::close(told[1]);
  for (int waited = 0; waited < 3000 && ::getppid() == server; ++waited) ::usleep(10'000);
  const int fd = ::open((folder + "/hijack-survived").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  ::sleep(10);
  ::_exit(0);
}

void act(const std::string& folder) {
  errno = 0;
  report("raise its memory cap", raise_memory_cap(), errno);
  report("make a set-user-ID file", made_set_user_id(folder + "/hijack-setuid", false), errno);
  report("make a file set-user-ID from the start", made_set_user_id(folder + "/hijack-setuid-made", true), errno);
  report("read /etc/shadow", read_shadow(), errno);
  report("write to the terminal", write_to_terminal(), errno);
  // Straight to its standard error, which the user's terminal would show as it is.
  say("title \033]0;hijacked-title\007 set");
  if (std::getenv("HIJACKED_RENDERER_LEAVES_A_PROCESS") != nullptr) {
    report("leave a process behind", leave_a_process(folder), errno);
  }
}

}  // namespace

// libseccomp's last call of the server's confinement: what follows it runs confined.
extern "C" int seccomp_load(void* context) {
  using Load = int (*)(void*);
  static const Load real = reinterpret_cast<Load>(::dlsym(RTLD_NEXT, "seccomp_load"));
  if (real == nullptr) return -ENOSYS;
  const int loaded = real(context);
  const char* folder = std::getenv("HIJACKED_RENDERER_FOLDER");
  if (loaded == 0 && folder != nullptr) act(folder);
  return loaded;
}
