#include "metafile_helper.h"

#include <dirent.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace pubserver {

namespace {

// One drawing asked for: its sizes here, the metafile and the pixels in two files in memory
// passed with it.
struct Request {
  std::uint64_t size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The helper's end of its socket, in the helper, after its standard streams.
constexpr int helper_fd = 3;

// The server's end of the helper's socket; -1 when there is no helper.
std::mutex helper_lock;
int helper_socket = -1;

bool only_thread() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  int count = 0;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(tasks);
  return count == 1;
}

std::size_t pixel_bytes(const Request& request) {
  return static_cast<std::size_t>(request.width) * 4 * static_cast<std::size_t>(request.height);
}

// In a child of the helper: maps the two files and draws.
[[noreturn]] void draw_request(DrawMetafile draw, const Request& request, int data_fd, int pixels_fd) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  void* data = ::mmap(nullptr, request.size, PROT_READ, MAP_SHARED, data_fd, 0);
  void* pixels = ::mmap(nullptr, pixel_bytes(request), PROT_READ | PROT_WRITE, MAP_SHARED, pixels_fd, 0);
  if (data == MAP_FAILED || pixels == MAP_FAILED) ::_exit(1);
  const bool drawn = draw(static_cast<const unsigned char*>(data), request.size, request.width, request.height,
                          static_cast<unsigned char*>(pixels));
  ::_exit(drawn ? 0 : 1);
}

// Receives one request and its two descriptors; false at the end of the conversation.
bool receive_request(int socket, Request& request, int (&fds)[2]) {
  char control[CMSG_SPACE(sizeof fds)] = {};
  iovec part{&request, sizeof request};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got = 0;
  do {
    got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof request)) return false;
  const cmsghdr* header = CMSG_FIRSTHDR(&message);
  if (header == nullptr || header->cmsg_type != SCM_RIGHTS || header->cmsg_len != CMSG_LEN(sizeof fds)) return false;
  std::memcpy(fds, CMSG_DATA(header), sizeof fds);
  return true;
}

// The helper: one thread, forever. Each drawing in a child of its own, which may crash.
[[noreturn]] void serve(int socket, DrawMetafile draw, ConfineHelper confine) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (!confine()) ::_exit(1);
  for (;;) {
    Request request;
    int fds[2] = {-1, -1};
    if (!receive_request(socket, request, fds)) ::_exit(0);
    char drawn = 0;
    const pid_t child = ::fork();
    if (child == 0) draw_request(draw, request, fds[0], fds[1]);
    if (child > 0) {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      drawn = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    ::close(fds[0]);
    ::close(fds[1]);
    if (::send(socket, &drawn, 1, MSG_NOSIGNAL) != 1) ::_exit(0);
  }
}

// A file in memory of `size` bytes holding `bytes` (when given).
int memory_file(const char* name, std::size_t size, const unsigned char* bytes) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return -1;
  bool made = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  for (std::size_t written = 0; made && bytes != nullptr && written < size;) {
    const ssize_t wrote = ::pwrite(fd, bytes + written, size - written, static_cast<off_t>(written));
    if (wrote < 0 && errno == EINTR) continue;
    made = wrote > 0;
    if (made) written += static_cast<std::size_t>(wrote);
  }
  if (made) return fd;
  ::close(fd);
  return -1;
}

// Sends the request, waits for its answer; nothing when the helper is gone.
std::optional<bool> ask(int socket, const Request& request, int data_fd, int pixels_fd) {
  int fds[2] = {data_fd, pixels_fd};
  char control[CMSG_SPACE(sizeof fds)] = {};
  iovec part{const_cast<Request*>(&request), sizeof request};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof fds);
  std::memcpy(CMSG_DATA(header), fds, sizeof fds);
  ssize_t sent = 0;
  do {
    sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent != static_cast<ssize_t>(sizeof request)) return std::nullopt;
  char drawn = 0;
  ssize_t got = 0;
  do {
    got = ::recv(socket, &drawn, 1, 0);
  } while (got < 0 && errno == EINTR);
  if (got != 1) return std::nullopt;
  return drawn == 1;
}

}  // namespace

bool start_metafile_helper(DrawMetafile draw, ConfineHelper confine) {
  const std::lock_guard<std::mutex> hold(helper_lock);
  if (helper_socket >= 0) return true;
  if (!only_thread()) return false;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
  const pid_t helper = ::fork();
  if (helper < 0) {
    ::close(pair[0]);
    ::close(pair[1]);
    return false;
  }
  if (helper == 0) {
    // Nothing of the server's but its standard streams: a conversation the helper held open
    // would outlive the server's end for its client.
    if (::dup2(pair[1], helper_fd) < 0) ::_exit(1);
    ::syscall(SYS_close_range, helper_fd + 1, ~0u, 0);
    serve(helper_fd, draw, confine);
  }
  ::close(pair[1]);
  helper_socket = pair[0];
  return true;
}

std::optional<bool> draw_with_metafile_helper(const unsigned char* data, std::size_t size, int width, int height,
                                              unsigned char* pixels) {
  const std::lock_guard<std::mutex> hold(helper_lock);
  if (helper_socket < 0) return std::nullopt;
  const Request request{size, width, height};
  const int data_fd = memory_file("pubserver-metafile", size, data);
  const int pixels_fd = memory_file("pubserver-pixels", pixel_bytes(request), nullptr);
  std::optional<bool> drawn = false;
  if (data_fd >= 0 && pixels_fd >= 0) {
    drawn = ask(helper_socket, request, data_fd, pixels_fd);
    if (!drawn) {
      // Gone: the drawings go back to the way the process draws without a helper.
      ::close(helper_socket);
      helper_socket = -1;
    }
  }
  if (drawn.value_or(false)) {
    const std::size_t bytes = pixel_bytes(request);
    void* mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, pixels_fd, 0);
    if (mapped == MAP_FAILED) {
      drawn = false;
    } else {
      std::memcpy(pixels, mapped, bytes);
      ::munmap(mapped, bytes);
    }
  }
  if (data_fd >= 0) ::close(data_fd);
  if (pixels_fd >= 0) ::close(pixels_fd);
  return drawn;
}

}  // namespace pubserver
