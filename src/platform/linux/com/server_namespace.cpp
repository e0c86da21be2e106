#include "platform/linux/com/server_namespace.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "common/sanitizers.h"

namespace tarvoke::com {

namespace {

unsigned long clone_flags(ServerNamespace kind) {
  switch (kind) {
    case ServerNamespace::pid: return CLONE_NEWPID;
    case ServerNamespace::user_and_pid: return CLONE_NEWUSER | CLONE_NEWPID;
    case ServerNamespace::none: break;
  }
  return 0;
}

bool write_whole(const char* path, const char* text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const std::size_t length = std::strlen(text);
  const bool written = ::write(fd, text, length) == static_cast<ssize_t>(length);
  ::close(fd);
  return written;
}

}  // namespace

#if defined(TARVOKE_THREAD_SANITIZER) || defined(TARVOKE_ADDRESS_SANITIZER)
ServerNamespace server_namespace() {
  // The sanitizers' builds start servers as plain children. ThreadSanitizer's runtime is made
  // sound for a child by fork alone, which takes no namespace; LeakSanitizer finds a process's
  // threads in /proc by the id the process has in its own namespace, which the system's /proc
  // does not number it by, and fails at the server's end.
  return ServerNamespace::none;
}
#else
namespace {

// Whether a child can be started in `kind` and keep its ids there: tried once for real, since
// a kernel, a container's filter or a security module may each refuse it differently.
bool can_start_in(ServerNamespace kind) {
  const IdMaps maps = own_id_maps();
  const pid_t child = start_child(kind);
  if (child < 0) return false;
  if (child == 0) ::_exit(keep_own_ids(kind, maps) ? 0 : 1);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

ServerNamespace server_namespace() {
  static const ServerNamespace found = [] {
    for (const ServerNamespace kind : {ServerNamespace::pid, ServerNamespace::user_and_pid}) {
      if (can_start_in(kind)) return kind;
    }
    return ServerNamespace::none;
  }();
  return found;
}
#endif

IdMaps own_id_maps() {
  IdMaps maps;
  std::snprintf(maps.uid_map, sizeof maps.uid_map, "%u %u 1\n", static_cast<unsigned>(::geteuid()),
                static_cast<unsigned>(::geteuid()));
  std::snprintf(maps.gid_map, sizeof maps.gid_map, "%u %u 1\n", static_cast<unsigned>(::getegid()),
                static_cast<unsigned>(::getegid()));
  return maps;
}

pid_t start_child(ServerNamespace kind) {
  if (kind == ServerNamespace::none) return ::fork();
  // clone as fork calls it (a copy of this process, on a copy of this stack), with the
  // namespaces' flags, which fork cannot take. The child only execs or exits, as after fork.
  return static_cast<pid_t>(::syscall(SYS_clone, clone_flags(kind) | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

bool keep_own_ids(ServerNamespace kind, const IdMaps& maps) {
  if (kind != ServerNamespace::user_and_pid) return true;
  // Groups cannot be mapped by an unprivileged process until setgroups is refused.
  return write_whole("/proc/self/uid_map", maps.uid_map) && write_whole("/proc/self/setgroups", "deny") &&
         write_whole("/proc/self/gid_map", maps.gid_map);
}

}  // namespace tarvoke::com
