#pragma once
// Whole messages over a connected stream socket, for both ends of the conversation.
// Sending never raises SIGPIPE; receiving refuses any frame the codec refuses.

#include <chrono>
#include <optional>

#include "common/expected.h"
#include "platform/wire/frame_codec.h"

namespace tarvoke::com {

enum class ChannelError {
  closed,     // the other end is gone (end of stream, reset, broken pipe)
  malformed,  // a frame too large or not decodable, or a message that cannot be encoded
  timed_out,  // the deadline passed before a whole message arrived
  failed,     // any other error of the socket
};

Expected<Ok, ChannelError> send_message(int socket, const wire::Message& message);

// Blocks until a whole message has arrived, or until `deadline` when there is one.
Expected<wire::Message, ChannelError> receive_message(
    int socket, std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

}  // namespace tarvoke::com
