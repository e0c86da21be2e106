#include "platform/linux/com/activation.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/linux/com/apartment.h"
#include "platform/wire/channel.h"
#include "platform/wire/folder_grants.h"
#include "platform/linux/com/class_registry.h"
#include "platform/linux/com/connection.h"
#include "platform/linux/com/proxy.h"
#include "platform/linux/com/server_namespace.h"
#include "platform/linux/com/server_output.h"
#include "platform/linux/pidfd.h"
#include "platform/linux/unique_fd.h"

extern char** environ;

namespace tarvoke::com {

using platform::open_pidfd;
using platform::UniqueFd;

namespace {

// The descriptor on which the server finds its end of the socket pair.
constexpr int server_socket_fd = 3;
constexpr const char* server_socket_fd_text = "3";
// The descriptor on which it finds the folders it may read and write, when it is given some.
constexpr int server_folders_fd = 4;
constexpr const char* server_folders_fd_text = "4";
// Descriptors the child rearranges must not collide with 0 to 3 before they are moved.
constexpr int first_free_fd = 10;

// Moves `fd` to a number at or above first_free_fd (keeping close-on-exec).
UniqueFd above_standard(UniqueFd fd) {
  if (!fd || fd.get() >= first_free_fd) return fd;
  const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, first_free_fd);
  return UniqueFd(moved);
}

// The folders of the servers started from now on, as the server reads them: shared by every
// worker thread, and copied out before a start so that no lock is held across one.
std::mutex folders_lock;
std::shared_ptr<const std::string> folders_for_servers;

std::shared_ptr<const std::string> current_folders() {
  const std::lock_guard<std::mutex> hold(folders_lock);
  return folders_for_servers;
}

// A file in memory holding `bytes`, read from its start; closed on exec. The list may be far
// longer than an argument or an environment variable can be (128 KiB each), and a file in
// memory is all written before the child starts, where a pipe would block at its capacity.
UniqueFd folders_file(const std::string& bytes) {
  UniqueFd file(::memfd_create("pubserver-folders", MFD_CLOEXEC));
  if (!file) return file;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t wrote = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return UniqueFd();
    written += static_cast<std::size_t>(wrote);
  }
  return file;
}

// Runs in the child between fork and exec: async-signal-safe calls only. `parent` is the
// client's id as the child sees it: none (0) from inside a new PID namespace.
[[noreturn]] void become_server(const char* path, char* const* argv, ServerNamespace kind, const IdMaps& maps,
                                pid_t parent, int socket, int null_input, int folders, int output) {
  if (!keep_own_ids(kind, maps)) ::_exit(127);
  // The server must not outlive the client, even one killed without a chance to clean up.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);  // the parent died before the line above
  // A session of its own, without a controlling terminal: /dev/tty leads nowhere, and the
  // terminal's signals reach the client alone, which ends its servers itself.
  ::setsid();

  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  ::dup2(null_input, STDIN_FILENO);
  // Both of its streams are the pipe the client reads its lines from: the client's standard
  // output carries its results, and its standard error may be the user's terminal.
  if (::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0) ::_exit(127);
  if (::dup2(socket, server_socket_fd) < 0) ::_exit(127);
  if (folders >= 0 && ::dup2(folders, server_folders_fd) < 0) ::_exit(127);
  const int first_closed = folders >= 0 ? server_folders_fd + 1 : server_socket_fd + 1;
#ifdef SYS_close_range
  // Whatever another part of the program opened without close-on-exec stays behind too.
  ::syscall(SYS_close_range, first_closed, ~0u, 0);
#else
  (void)first_closed;
#endif
  ::execve(path, argv, environ);
  ::_exit(127);
}

// The output goes last, once the server can write no more of it.
HRESULT fail_start(pid_t child, const UniqueFd& child_pidfd, std::unique_ptr<ServerOutput> output) {
  reap_child(child, child_pidfd, std::chrono::milliseconds(0));
  output.reset();
  return CO_E_SERVER_EXEC_FAILURE;
}

}  // namespace

HRESULT start_server(const std::string& server, std::chrono::milliseconds timeout,
                     IDispatch** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return CO_E_SERVER_EXEC_FAILURE;
  UniqueFd client_end(pair[0]);
  UniqueFd server_end = above_standard(UniqueFd(pair[1]));
  UniqueFd null_input = above_standard(UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC)));
  if (!server_end || !null_input) return CO_E_SERVER_EXEC_FAILURE;
  int output_pipe[2];
  if (::pipe2(output_pipe, O_CLOEXEC) != 0) return CO_E_SERVER_EXEC_FAILURE;
  UniqueFd output_read(output_pipe[0]);
  UniqueFd output_write = above_standard(UniqueFd(output_pipe[1]));
  if (!output_write) return CO_E_SERVER_EXEC_FAILURE;
  // Every start, a restart after a hang or a death included, hands over the same folders.
  const auto folders_bytes = current_folders();
  UniqueFd folders;
  if (folders_bytes) {
    folders = above_standard(folders_file(*folders_bytes));
    if (!folders) return CO_E_SERVER_EXEC_FAILURE;
  }

  // Everything the child needs is made before fork: it may not allocate afterwards.
  std::string path = server;
  std::string flag = "--automation-fd";
  std::string number = server_socket_fd_text;
  std::string folders_flag = "--folders-fd";
  std::string folders_number = server_folders_fd_text;
  char* argv_with_folders[] = {path.data(), flag.data(), number.data(), folders_flag.data(), folders_number.data(),
                               nullptr};
  char* argv_alone[] = {path.data(), flag.data(), number.data(), nullptr};
  char* const* argv = folders ? argv_with_folders : argv_alone;
  const ServerNamespace kind = server_namespace();
  const IdMaps maps = own_id_maps();
  const pid_t parent = kind == ServerNamespace::none ? ::getpid() : 0;

  const pid_t child = start_child(kind);
  if (child < 0) return CO_E_SERVER_EXEC_FAILURE;
  if (child == 0) {
    become_server(path.c_str(), argv, kind, maps, parent, server_end.get(), null_input.get(),
                  folders ? folders.get() : -1, output_write.get());
  }

  UniqueFd child_pidfd = open_pidfd(child);
  server_end.reset();
  null_input.reset();
  folders.reset();
  output_write.reset();
  // Without its reader the pipe would fill and block the server: no start without one.
  auto output = ServerOutput::start(std::move(output_read));
  if (!output) return fail_start(child, child_pidfd, nullptr);

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto first = receive_message(client_end.get(), deadline);
  if (!first) return fail_start(child, child_pidfd, std::move(output));
  const auto* ready = std::get_if<wire::Ready>(&*first);
  if (ready == nullptr || ready->root == 0) return fail_start(child, child_pidfd, std::move(output));

  auto connection =
      std::make_shared<Connection>(std::move(client_end), child, std::move(child_pidfd), std::move(output));
  IDispatch* proxy = make_proxy(connection, ready->root);
  if (proxy == nullptr) return E_OUTOFMEMORY;  // the connection's end reaps the child
  *object = proxy;
  return S_OK;
}

namespace {

// Each worker thread starts its own servers, with the limit its session asked for.
thread_local std::chrono::milliseconds start_time_limit = default_activation_timeout;

}  // namespace

}  // namespace tarvoke::com

void tarvoke::platform::set_server_start_time_limit(std::chrono::milliseconds limit) {
  tarvoke::com::start_time_limit = limit;
}

bool tarvoke::platform::set_server_folders(std::optional<ServerFolders> folders) {
  namespace wire = tarvoke::com::wire;
  std::shared_ptr<const std::string> bytes;
  bool handed = true;
  if (folders) {
    std::vector<wire::FolderGrant> grants;
    // Only absolute names are folders the server can be given; any other would refuse it the list.
    const auto add = [&](wire::FolderAccess access, const NativeString& folder) {
      if (folder.starts_with('/') && folder.find('\0') == NativeString::npos) grants.push_back({access, folder});
    };
    for (const NativeString& folder : folders->read) add(wire::FolderAccess::read, folder);
    for (const NativeString& folder : folders->write) add(wire::FolderAccess::write, folder);
    auto encoded = wire::encode_folder_grants(grants);
    handed = encoded.size() <= wire::max_folder_grants_size;
    if (handed) bytes = std::make_shared<const std::string>(std::move(encoded));
  }
  const std::lock_guard<std::mutex> hold(tarvoke::com::folders_lock);
  tarvoke::com::folders_for_servers = std::move(bytes);
  return handed;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!tarvoke::com::thread_is_initialized()) return CO_E_NOTINITIALIZED;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if ((context & CLSCTX_LOCAL_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  if (!(iid == IID_IDispatch) && !(iid == IID_IUnknown)) return E_NOINTERFACE;
  const auto server = tarvoke::com::server_for_class(clsid);
  if (!server) return REGDB_E_CLASSNOTREG;
  IDispatch* root = nullptr;
  const HRESULT started =
      tarvoke::com::start_server(*server, tarvoke::com::start_time_limit, &root);
  if (FAILED(started)) return started;
  *object = root;  // IDispatch derives from IUnknown, at the same address
  return S_OK;
}
