#pragma once
// The automation conversation between a proxy and its server, as frames on a byte stream:
// a 32-bit little-endian payload length, then the payload, whose first byte names the message.
// Everything read from the other side is untrusted: decoding checks every length and count
// against the bytes actually there and refuses the whole frame on any inconsistency.
//
// Self-contained (standard library only), so the fuzzer can build it alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tarvoke::com::wire {

// Larger frames end the connection. A path or a description is far below this.
inline constexpr std::uint32_t max_payload_size = 1u << 20;
// Most names, arguments or DISPIDs one message may carry.
inline constexpr std::uint32_t max_items = 256;
inline constexpr std::size_t header_size = 4;

// Value types on the wire; the numbers are those of the VARIANT types they carry.
inline constexpr std::uint16_t type_empty = 0;
inline constexpr std::uint16_t type_i4 = 3;
inline constexpr std::uint16_t type_text = 8;
inline constexpr std::uint16_t type_object = 9;
inline constexpr std::uint16_t type_error = 10;
inline constexpr std::uint16_t type_bool = 11;

// One VARIANT's worth of value. Only the field of `type` is meaningful.
struct Value {
  std::uint16_t type = type_empty;
  std::int32_t number = 0;             // type_i4, type_error (an SCODE), type_bool (-1 or 0 …)
  std::optional<std::u16string> text;  // type_text; nothing is the null BSTR
  std::uint32_t object = 0;            // type_object; 0 is the null interface
  bool operator==(const Value&) const = default;
};

using Text = std::optional<std::u16string>;  // nothing stands for a null BSTR

// What IErrorInfo tells.
struct ErrorRecord {
  Text source;
  Text description;
  Text help_file;
  std::uint32_t help_context = 0;
  bool operator==(const ErrorRecord&) const = default;
};

// What EXCEPINFO tells.
struct Exception {
  std::uint16_t code = 0;
  Text source;
  Text description;
  Text help_file;
  std::uint32_t help_context = 0;
  std::int32_t scode = 0;
  bool operator==(const Exception&) const = default;
};

// Server to proxy, once, when the server is ready: the object id of its root object.
struct Ready {
  std::uint32_t root = 0;
  bool operator==(const Ready&) const = default;
};

struct GetIdsRequest {
  std::uint32_t object = 0;
  std::uint32_t locale = 0;
  std::vector<std::u16string> names;
  bool operator==(const GetIdsRequest&) const = default;
};

struct IdsAnswer {
  std::int32_t result = 0;
  std::vector<std::int32_t> ids;
  std::optional<ErrorRecord> error;
  bool operator==(const IdsAnswer&) const = default;
};

struct InvokeRequest {
  std::uint32_t object = 0;
  std::int32_t member = 0;
  std::uint16_t flags = 0;
  std::uint32_t locale = 0;
  std::vector<Value> arguments;  // in DISPPARAMS order: the last parameter first
  std::vector<std::int32_t> named;
  bool operator==(const InvokeRequest&) const = default;
};

struct InvokeAnswer {
  std::int32_t result = 0;
  Value value;
  std::uint32_t argument_error = 0;
  std::optional<Exception> exception;
  std::optional<ErrorRecord> error;
  bool operator==(const InvokeAnswer&) const = default;
};

// Proxy to server, without an answer: one reference to `object` is gone.
struct Release {
  std::uint32_t object = 0;
  bool operator==(const Release&) const = default;
};

using Message = std::variant<Ready, GetIdsRequest, IdsAnswer, InvokeRequest, InvokeAnswer, Release>;

// The whole frame: header and payload. Lists longer than max_items and texts that would make
// the payload exceed max_payload_size are the caller's to avoid: encode_frame then answers
// nothing rather than write a frame the other side must refuse.
std::optional<std::vector<std::uint8_t>> encode_frame(const Message& message);

// The payload length a header announces, or nothing when it is zero or too large.
std::optional<std::uint32_t> decode_header(std::span<const std::uint8_t, header_size> header);

// The message in a payload, or nothing when the payload is malformed in any way, including
// bytes left over at its end.
std::optional<Message> decode_payload(std::span<const std::uint8_t> payload);

}  // namespace tarvoke::com::wire
