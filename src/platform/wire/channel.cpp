/*
 * Carries framed messages over a socket. Sending encodes the whole frame and then writes it out;
 * receiving reads a header of fixed size, learns the payload's length from it, and reads and
 * decodes that payload. The two reads of a frame must follow each other directly, so one socket
 * takes one receiver at a time.
 */
#include "platform/wire/channel.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace tarvoke::com {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until `socket` is readable or the deadline passes.
Expected<Ok, ChannelError> wait_readable(int socket, std::optional<Clock::time_point> deadline) {
  // Nothing to wait for here: on a blocking socket the recv that follows does the waiting.
  if (!deadline) return Ok{};
  for (;;) {
    // Computed afresh on each pass, so interrupted or shortened waits do not push the deadline
    // back.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    if (left <= 0) return unexpected(ChannelError::timed_out);
    pollfd entry{socket, POLLIN, 0};
    // The cap keeps the value within an int; with 150 seconds left, the waits are 60, 60 and 30
    // seconds.
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 60'000)));
    // A hang-up or socket error also counts as ready, and recv then reports it.
    if (ready > 0) return Ok{};
    if (ready < 0 && errno != EINTR) return unexpected(ChannelError::failed);
  }
}

Expected<Ok, ChannelError> receive_exactly(int socket, std::uint8_t* data, std::size_t size,
                                           std::optional<Clock::time_point> deadline) {
  std::size_t done = 0;
  // A size of zero succeeds without touching the socket, as for an empty payload.
  while (done < size) {
    if (auto waited = wait_readable(socket, deadline); !waited) return waited;
    const ssize_t got = ::recv(socket, data + done, size - done, 0);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got == 0) {
      return unexpected(ChannelError::closed);
    } else if (errno == EINTR || errno == EAGAIN) {
      // Back to the wait, which checks the deadline again.
      continue;
    } else if (errno == ECONNRESET || errno == EPIPE) {
      return unexpected(ChannelError::closed);
    } else {
      return unexpected(ChannelError::failed);
    }
  }
  return Ok{};
}

}  // namespace

Expected<Ok, ChannelError> send_message(int socket, const wire::Message& message) {
  const auto frame = wire::encode_frame(message);
  if (!frame) return unexpected(ChannelError::malformed);
  std::size_t done = 0;
  while (done < frame->size()) {
    // MSG_NOSIGNAL makes a vanished peer an EPIPE error instead of a SIGPIPE, which by default
    // ends the process. send may take only part of the data, hence the loop.
    const ssize_t sent = ::send(socket, frame->data() + done, frame->size() - done, MSG_NOSIGNAL);
    if (sent >= 0) {
      done += static_cast<std::size_t>(sent);
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EPIPE || errno == ECONNRESET) {
      return unexpected(ChannelError::closed);
    } else {
      return unexpected(ChannelError::failed);
    }
  }
  return Ok{};
}

Expected<wire::Message, ChannelError> receive_message(int socket,
                                                      std::optional<Clock::time_point> deadline) {
  std::uint8_t header[wire::header_size];
  if (auto got = receive_exactly(socket, header, sizeof header, deadline); !got) {
    return unexpected(got.error());
  }
  const auto length = wire::decode_header(std::span<const std::uint8_t, wire::header_size>(header));
  if (!length) return unexpected(ChannelError::malformed);
  std::vector<std::uint8_t> payload(*length);
  // The deadline is a point in time, so header and payload share one limit.
  if (auto got = receive_exactly(socket, payload.data(), payload.size(), deadline); !got) {
    return unexpected(got.error());
  }
  auto message = wire::decode_payload(payload);
  if (!message) return unexpected(ChannelError::malformed);
  return std::move(*message);
}

}  // namespace tarvoke::com
