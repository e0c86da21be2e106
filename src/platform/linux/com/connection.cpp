#include "platform/linux/com/connection.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/pidfd.h"
#include "platform/wire/channel.h"

namespace tarvoke::com {

namespace {

using Clock = std::chrono::steady_clock;

const HRESULT call_failed = HRESULT_FROM_WIN32(RPC_S_CALL_FAILED);
const HRESULT server_unavailable = HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);

// True once the child is reaped (or was reaped by someone else already).
bool try_reap(pid_t child) {
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(child, &status, WNOHANG);
    if (got == child) return true;
    if (got == 0) return false;
    if (errno == EINTR) continue;
    return true;  // ECHILD: nothing left to reap
  }
}

void reap_blocking(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

void send_kill(pid_t child, const UniqueFd& child_pidfd) {
  if (platform::kill_through_pidfd(child_pidfd)) return;
  // Safe without a pidfd too: the child is ours and not yet reaped, so its id is not recycled.
  ::kill(child, SIGKILL);
}

bool wait_for_exit(pid_t child, const UniqueFd& child_pidfd, std::chrono::milliseconds grace) {
  const auto deadline = Clock::now() + grace;
  for (;;) {
    if (try_reap(child)) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    if (child_pidfd) {
      pollfd entry{child_pidfd.get(), POLLIN, 0};
      ::poll(&entry, 1, static_cast<int>(left));
    } else {
      const timespec pause{0, 5'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }
}

// Between calls a server sends nothing, so a readable socket means its end was closed (or it
// broke the conversation): either way it can no longer serve.
bool peer_gone(int socket) {
  pollfd entry{socket, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&entry, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Whether `answer` is the kind of message that answers `request`.
bool answers(const wire::Message& request, const wire::Message& answer) {
  if (std::holds_alternative<wire::GetIdsRequest>(request)) {
    return std::holds_alternative<wire::IdsAnswer>(answer);
  }
  if (std::holds_alternative<wire::InvokeRequest>(request)) {
    return std::holds_alternative<wire::InvokeAnswer>(answer);
  }
  return false;
}

}  // namespace

void reap_child(pid_t child, const UniqueFd& child_pidfd, std::chrono::milliseconds grace) {
  if (wait_for_exit(child, child_pidfd, grace)) return;
  send_kill(child, child_pidfd);
  reap_blocking(child);
}

Connection::Connection(UniqueFd socket, pid_t child, UniqueFd child_pidfd, std::unique_ptr<ServerOutput> output)
    : socket_(std::move(socket)), child_(child), child_pidfd_(std::move(child_pidfd)), output_(std::move(output)) {}

UniqueFd Connection::server_pidfd() const {
  if (child_pidfd_) return UniqueFd(::fcntl(child_pidfd_.get(), F_DUPFD_CLOEXEC, 0));
  return platform::open_pidfd(child_);
}

Connection::~Connection() {
  socket_.reset();  // the server reads the end of the stream and leaves
  reap_child(child_, child_pidfd_, exit_grace_period);
  output_.reset();
}

void Connection::kill_child() { send_kill(child_, child_pidfd_); }

void Connection::break_connection() {
  if (broken_) return;
  broken_ = true;
  ::shutdown(socket_.get(), SHUT_RDWR);
  // A server that answered nonsense is not trusted to leave by itself.
  kill_child();
}

Expected<wire::Message, HRESULT> Connection::exchange(const wire::Message& request) {
  std::lock_guard lock(mutex_);
  if (broken_) return unexpected(server_unavailable);
  if (peer_gone(socket_.get())) {
    // The server went away between calls: this call never reached it.
    break_connection();
    return unexpected(server_unavailable);
  }
  if (auto sent = send_message(socket_.get(), request); !sent) {
    if (sent.error() == ChannelError::malformed) return unexpected(E_INVALIDARG);
    break_connection();
    return unexpected(call_failed);
  }
  auto answer = receive_message(socket_.get());
  // What the server wrote before it answered (or died) comes out before what is said of it.
  if (output_) output_->catch_up();
  if (!answer || !answers(request, *answer)) {
    break_connection();
    return unexpected(call_failed);
  }
  return std::move(*answer);
}

void Connection::abandon() {
  std::lock_guard lock(mutex_);
  break_connection();
}

void Connection::release(std::uint32_t object) {
  std::lock_guard lock(mutex_);
  if (broken_) return;
  // Failures show up on the next exchange; a release has nobody to report to.
  (void)send_message(socket_.get(), wire::Release{object});
}

}  // namespace tarvoke::com
