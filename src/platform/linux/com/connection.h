#pragma once
// The client's end of one server process: the socket to it and the child itself. Shared by
// every proxy of that server; the last proxy released ends it, which reaps the child.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/expected.h"
#include "platform/automation_runtime.h"
#include "platform/wire/frame_codec.h"
#include "platform/linux/com/server_output.h"
#include "platform/linux/unique_fd.h"

namespace tarvoke::com {

using platform::UniqueFd;

// How long a server may take to leave once its connection is closed, before it is killed.
inline constexpr std::chrono::milliseconds exit_grace_period{1000};

class Connection {
 public:
  // Takes over the socket, the child (which this object alone reaps), a pidfd for it
  // (invalid when the system has none) and what carries its standard error.
  Connection(UniqueFd socket, pid_t child, UniqueFd child_pidfd, std::unique_ptr<ServerOutput> output);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Closes the socket, gives the server the grace period to leave, kills it if it has not,
  // reaps it, and writes out the last of its standard error.
  ~Connection();

  // Sends a request and blocks for its answer. A server that goes away during the exchange,
  // or answers with anything malformed or of the wrong kind, fails it with RPC_S_CALL_FAILED and
  // breaks the connection. A server found gone before the request is sent, and any exchange on
  // a broken connection, fail at once with RPC_S_SERVER_UNAVAILABLE.
  Expected<wire::Message, HRESULT> exchange(const wire::Message& request);

  // Breaks the connection and kills the server, for an answer that made no sense.
  void abandon();

  // Tells the server that one reference to `object` is gone; no answer is awaited.
  void release(std::uint32_t object);

  // A new pidfd for the server process; invalid when none can be had. The process id cannot
  // have been reused meanwhile: the child is reaped only when this connection ends.
  UniqueFd server_pidfd() const;

 private:
  void break_connection();  // with mutex_ held
  void kill_child();

  std::mutex mutex_;
  UniqueFd socket_;
  pid_t child_;
  UniqueFd child_pidfd_;
  bool broken_ = false;
  std::unique_ptr<ServerOutput> output_;
};

// Waits up to `grace` for the child to end and reaps it; kills and reaps it after that.
// Uses the pidfd when it is valid, so no signal can reach a recycled process id.
void reap_child(pid_t child, const UniqueFd& child_pidfd, std::chrono::milliseconds grace);

}  // namespace tarvoke::com
