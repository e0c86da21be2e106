// libFuzzer target for the frame decoder: the input is a byte stream as a peer could send it.
// Every frame that decodes must encode again to exactly the bytes it came from, and decoding
// must never read out of bounds or allocate what the frame does not back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/wire/frame_codec.h"

namespace wire = tarvoke::com::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> stream(data, size);
  while (stream.size() >= wire::header_size) {
    const auto length = wire::decode_header(stream.first<wire::header_size>());
    if (!length) return 0;  // the connection would end here
    stream = stream.subspan(wire::header_size);
    if (stream.size() < *length) return 0;
    const auto payload = stream.first(*length);
    stream = stream.subspan(*length);

    const auto message = wire::decode_payload(payload);
    if (!message) return 0;
    const auto again = wire::encode_frame(*message);
    if (!again || again->size() != *length + wire::header_size) std::abort();
    for (std::size_t i = 0; i < payload.size(); ++i) {
      if ((*again)[wire::header_size + i] != payload[i]) std::abort();
    }
  }
  return 0;
}
