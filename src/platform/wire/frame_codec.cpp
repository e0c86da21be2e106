/*
 * Turns messages into length-prefixed frames and payloads back into messages. Encoding picks an
 * overload by the message's type, which appends the kind byte and the fields to a Writer; its
 * finish() then checks the size and fills in the header. Decoding goes the other way: the header
 * gives the length, the first payload byte picks the branch of decode_kind, and a Reader takes the
 * fields in the order they were written. Writer and Reader both remember a failure instead of
 * reporting it at once, so the result counts only after the final check.
 */
#include "platform/wire/frame_codec.h"

namespace tarvoke::com::wire {

namespace {

// These numbers travel as the first payload byte, so both ends must agree on them: changing one
// makes the peer refuse or misread the frame.
enum Kind : std::uint8_t {
  kind_ready = 1,
  kind_get_ids = 2,
  kind_ids_answer = 3,
  kind_invoke = 4,
  kind_invoke_answer = 5,
  kind_release = 6,
};

// Stands where a text's length would. No real text reaches it, since string() refuses lengths from
// max_payload_size on, so a null text and an empty one (length 0) stay distinct.
constexpr std::uint32_t null_text = 0xFFFFFFFFu;

// ---- encoding ----

class Writer {
 public:
  void u8(std::uint8_t value) { bytes_.push_back(value); }
  // Low byte first: 0x1234 goes out as 34 12. The wider writers build on this one, so all numbers
  // share the order.
  void u16(std::uint16_t value) {
    u8(static_cast<std::uint8_t>(value));
    u8(static_cast<std::uint8_t>(value >> 8));
  }
  void u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value));
    u16(static_cast<std::uint16_t>(value >> 16));
  }
  void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
  // Exactly max_items still passes. Beyond it writing goes on, but the flag makes finish() drop
  // the whole buffer.
  void count(std::size_t value) {
    if (value > max_items) too_large_ = true;
    u32(static_cast<std::uint32_t>(value));
  }
  // This coarse limit keeps a huge text out of the buffer and its length within 32 bits. Each unit
  // takes two bytes, so a text below it can still be too long; finish() measures the real payload.
  void string(const std::u16string& units) {
    if (units.size() >= max_payload_size) {
      too_large_ = true;
      return;
    }
    u32(static_cast<std::uint32_t>(units.size()));
    for (char16_t unit : units) u16(static_cast<std::uint16_t>(unit));
  }
  void text(const Text& value) {
    if (!value) {
      u32(null_text);
    } else {
      string(*value);
    }
  }
  void value(const Value& item) {
    u16(item.type);
    switch (item.type) {
      case type_i4:
      case type_error:
        i32(item.number);
        break;
      case type_bool:
        // Two bytes are enough for a boolean: -1 goes out as FF FF, and the Reader's sign
        // extension restores it.
        u16(static_cast<std::uint16_t>(item.number));
        break;
      case type_text:
        text(item.text);
        break;
      case type_object:
        u32(item.object);
        break;
      default:
        break;
    }
  }
  void error_record(const std::optional<ErrorRecord>& record) {
    u8(record ? 1 : 0);
    if (!record) return;
    text(record->source);
    text(record->description);
    text(record->help_file);
    u32(record->help_context);
  }
  void exception(const std::optional<Exception>& record) {
    u8(record ? 1 : 0);
    if (!record) return;
    u16(record->code);
    text(record->source);
    text(record->description);
    text(record->help_file);
    u32(record->help_context);
    i32(record->scode);
  }

  // Call once, last: it moves the buffer out. A payload of 5 bytes gets the header 05 00 00 00.
  std::optional<std::vector<std::uint8_t>> finish() {
    const std::size_t payload = bytes_.size() - header_size;
    if (too_large_ || payload > max_payload_size) return std::nullopt;
    for (std::size_t i = 0; i < header_size; ++i) {
      bytes_[i] = static_cast<std::uint8_t>(payload >> (8 * i));
    }
    return std::move(bytes_);
  }

 private:
  // Starts with room for the header, because the payload's length is known only at the end;
  // finish() subtracts these bytes and overwrites them.
  std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(header_size, 0);
  bool too_large_ = false;
};

void encode(Writer& out, const Ready& message) {
  out.u8(kind_ready);
  out.u32(message.root);
}

void encode(Writer& out, const GetIdsRequest& message) {
  out.u8(kind_get_ids);
  out.u32(message.object);
  out.u32(message.locale);
  out.count(message.names.size());
  for (const auto& name : message.names) out.string(name);
}

void encode(Writer& out, const IdsAnswer& message) {
  out.u8(kind_ids_answer);
  out.i32(message.result);
  out.count(message.ids.size());
  for (std::int32_t id : message.ids) out.i32(id);
  out.error_record(message.error);
}

void encode(Writer& out, const InvokeRequest& message) {
  out.u8(kind_invoke);
  out.u32(message.object);
  out.i32(message.member);
  out.u16(message.flags);
  out.u32(message.locale);
  out.count(message.arguments.size());
  for (const auto& argument : message.arguments) out.value(argument);
  out.count(message.named.size());
  for (std::int32_t id : message.named) out.i32(id);
}

void encode(Writer& out, const InvokeAnswer& message) {
  out.u8(kind_invoke_answer);
  out.i32(message.result);
  out.value(message.value);
  out.u32(message.argument_error);
  out.exception(message.exception);
  out.error_record(message.error);
}

void encode(Writer& out, const Release& message) {
  out.u8(kind_release);
  out.u32(message.object);
}

// ---- decoding ----

// Reads from an untrusted payload. Every read checks the bytes left; after the first failure
// every read fails, so a decoder can read a whole message and test `ok()` once.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  bool at_end() const { return ok_ && position_ == bytes_.size(); }

  // take() has already moved the position past the byte, hence the step back; the wider reads step
  // back by their own size.
  std::uint8_t u8() {
    if (!take(1)) return 0;
    return bytes_[position_ - 1];
  }
  std::uint16_t u16() {
    if (!take(2)) return 0;
    const std::uint8_t* p = bytes_.data() + position_ - 2;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  std::uint32_t u32() {
    if (!take(4)) return 0;
    const std::uint8_t* p = bytes_.data() + position_ - 4;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

  // A count of items, each at least `min_item_size` bytes, that must all fit in what is left:
  // a forged count cannot make the decoder reserve memory the frame does not back.
  std::uint32_t count(std::size_t min_item_size) {
    const std::uint32_t value = u32();
    if (!ok_) return 0;
    // With 10 bytes left and items of at least 4, a count of 3 is refused, as 10 / 4 gives 2.
    if (value > max_items || value > remaining() / min_item_size) return fail32();
    return value;
  }

  std::u16string string() {
    const std::uint32_t length = u32();
    return units(length);
  }

  Text text() {
    const std::uint32_t length = u32();
    if (!ok_) return std::nullopt;
    if (length == null_text) return std::nullopt;
    return units(length);
  }

  // Accepts just 0 and 1, the values the Writer produces. After a failed read it returns 0, so an
  // absent record may also mean a failure, which ok() tells apart.
  std::uint8_t flag() {
    const std::uint8_t value = u8();
    if (value > 1) fail();
    return value;
  }

  Value value() {
    Value item;
    item.type = u16();
    switch (item.type) {
      case type_empty:
        break;
      case type_i4:
      case type_error:
        item.number = i32();
        break;
      case type_bool:
        // Through int16_t, so that FF FF becomes -1 and not 65535.
        item.number = static_cast<std::int16_t>(u16());
        break;
      case type_text:
        item.text = text();
        break;
      case type_object:
        item.object = u32();
        break;
      default:
        // The size of an unknown type's data is unknown too, so nothing after it could be read
        // reliably.
        fail();
    }
    return item;
  }

  std::optional<ErrorRecord> error_record() {
    if (flag() == 0) return std::nullopt;
    ErrorRecord record;
    record.source = text();
    record.description = text();
    record.help_file = text();
    record.help_context = u32();
    return record;
  }

  std::optional<Exception> exception() {
    if (flag() == 0) return std::nullopt;
    Exception record;
    record.code = u16();
    record.source = text();
    record.description = text();
    record.help_file = text();
    record.help_context = u32();
    record.scode = i32();
    return record;
  }

  void fail() { ok_ = false; }

 private:
  std::size_t remaining() const { return bytes_.size() - position_; }

  // All reads pass through here. The position moves only when the bytes are there, so it stays
  // within the payload and remaining() cannot wrap below zero.
  bool take(std::size_t size) {
    if (!ok_ || remaining() < size) {
      ok_ = false;
      return false;
    }
    position_ += size;
    return true;
  }

  std::uint32_t fail32() {
    ok_ = false;
    return 0;
  }

  // Checks the length before allocating: with 7 bytes left, at most 3 units are accepted. The
  // u16() calls in the loop therefore cannot run short.
  std::u16string units(std::uint32_t length) {
    if (!ok_ || length > remaining() / 2) {
      ok_ = false;
      return {};
    }
    std::u16string result(length, u'\0');
    for (auto& unit : result) unit = static_cast<char16_t>(u16());
    return result;
  }

  // A view, not a copy: the payload must outlive the Reader. Decoded strings own their units and
  // do not depend on it.
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

// The smallest encodings, which bound how many items a payload can really hold.
constexpr std::size_t min_string_size = 4;
// An empty value is nothing but its 16-bit type.
constexpr std::size_t min_value_size = 2;
constexpr std::size_t id_size = 4;

// Each branch must read its fields in the order the matching encode() writes them. The loops stop
// once a read fails, and the message returned is then incomplete, so the caller has to test the
// Reader before using it.
Message decode_kind(Reader& in, std::uint8_t kind) {
  switch (kind) {
    case kind_ready: {
      Ready message;
      message.root = in.u32();
      return message;
    }
    case kind_get_ids: {
      GetIdsRequest message;
      message.object = in.u32();
      message.locale = in.u32();
      const std::uint32_t count = in.count(min_string_size);
      message.names.reserve(count);
      for (std::uint32_t i = 0; i < count && in.ok(); ++i) message.names.push_back(in.string());
      return message;
    }
    case kind_ids_answer: {
      IdsAnswer message;
      message.result = in.i32();
      const std::uint32_t count = in.count(id_size);
      message.ids.reserve(count);
      for (std::uint32_t i = 0; i < count && in.ok(); ++i) message.ids.push_back(in.i32());
      message.error = in.error_record();
      return message;
    }
    case kind_invoke: {
      InvokeRequest message;
      message.object = in.u32();
      message.member = in.i32();
      message.flags = in.u16();
      message.locale = in.u32();
      const std::uint32_t arguments = in.count(min_value_size);
      message.arguments.reserve(arguments);
      for (std::uint32_t i = 0; i < arguments && in.ok(); ++i) {
        message.arguments.push_back(in.value());
      }
      const std::uint32_t named = in.count(id_size);
      message.named.reserve(named);
      for (std::uint32_t i = 0; i < named && in.ok(); ++i) message.named.push_back(in.i32());
      return message;
    }
    case kind_invoke_answer: {
      InvokeAnswer message;
      message.result = in.i32();
      message.value = in.value();
      message.argument_error = in.u32();
      message.exception = in.exception();
      message.error = in.error_record();
      return message;
    }
    case kind_release: {
      Release message;
      message.object = in.u32();
      return message;
    }
    default:
      in.fail();
      // Just something to return; the failure recorded above makes decode_payload discard it.
      return Ready{};
  }
}

}  // namespace

// A message type added to the variant without an encode() overload does not compile, but a missing
// branch in decode_kind shows up only at run time, as a refused frame.
std::optional<std::vector<std::uint8_t>> encode_frame(const Message& message) {
  Writer out;
  std::visit([&out](const auto& body) { encode(out, body); }, message);
  return out.finish();
}

std::optional<std::uint32_t> decode_header(std::span<const std::uint8_t, header_size> header) {
  // The bytes are widened before shifting, since a byte would otherwise become a signed int, too
  // small for 128 or more shifted by 24.
  const std::uint32_t length = static_cast<std::uint32_t>(header[0]) |
                               (static_cast<std::uint32_t>(header[1]) << 8) |
                               (static_cast<std::uint32_t>(header[2]) << 16) |
                               (static_cast<std::uint32_t>(header[3]) << 24);
  if (length == 0 || length > max_payload_size) return std::nullopt;
  return length;
}

std::optional<Message> decode_payload(std::span<const std::uint8_t> payload) {
  if (payload.empty() || payload.size() > max_payload_size) return std::nullopt;
  Reader in(payload);
  const std::uint8_t kind = in.u8();
  Message message = decode_kind(in, kind);
  // Covers failed reads and leftover bytes alike. A Ready payload is exactly 5 bytes, kind and
  // root: with 4 the read of the root fails, with 6 one byte remains.
  if (!in.at_end()) return std::nullopt;
  return message;
}

}  // namespace tarvoke::com::wire
