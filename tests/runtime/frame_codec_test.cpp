// The wire format: every message survives a round trip, and nothing malformed gets through.

#include <gtest/gtest.h>

#include <vector>

#include "platform/wire/frame_codec.h"

#include "platform/automation_runtime.h"

namespace {

namespace wire = tarvoke::com::wire;

// Absent text (nullopt) and empty text are different values on the wire, and the samples below
// carry both.
wire::Value text_value(std::optional<std::u16string> text) {
  wire::Value value;
  value.type = wire::type_text;
  value.text = std::move(text);
  return value;
}

// The round-trip and truncation tests both loop over this list, so a message kind missing here is
// covered by neither.
std::vector<wire::Message> sample_messages() {
  wire::InvokeRequest call;
  call.object = 7;
  call.member = -3;
  call.flags = 4;
  call.locale = 0x400;
  // The smallest 32-bit integer is spelled -2147483647 - 1 because 2147483648 does not fit an int
  // before the minus applies.
  call.arguments = {text_value(u"C:\\a\0b\xD800"),  // embedded NUL and a lone surrogate
                    text_value(std::nullopt), text_value(u""),
                    wire::Value{wire::type_i4, -2147483647 - 1, {}, 0},
                    wire::Value{wire::type_bool, -1, {}, 0},
                    wire::Value{wire::type_object, 0, {}, 0xFFFFFFFFu},
                    wire::Value{wire::type_error, DISP_E_PARAMNOTFOUND, {}, 0},
                    wire::Value{}};
  call.named = {-3};

  // Both optional records are filled, and each has one absent text. The second also has an empty
  // one, so a codec that merged the two would fail the comparison.
  wire::InvokeAnswer failure;
  failure.result = DISP_E_EXCEPTION;
  failure.argument_error = 2;
  failure.exception = wire::Exception{1, u"Publisher", u"It broke.", std::nullopt, 5, -1};
  failure.error = wire::ErrorRecord{std::nullopt, u"why", u"", 9};

  wire::InvokeAnswer object;
  object.value = wire::Value{wire::type_object, 0, {}, 2};

  return {wire::Ready{1},
          wire::GetIdsRequest{1, 0x400, {u"Open", u"", u"ExportAsFixedFormat"}},
          wire::IdsAnswer{DISP_E_UNKNOWNNAME, {2, -1}, std::nullopt},
          call,
          failure,
          object,
          wire::Release{3}};
}

// Needs a frame of at least header_size bytes. The result is a copy, so tests may alter it.
std::vector<std::uint8_t> payload_of(const std::vector<std::uint8_t>& frame) {
  return {frame.begin() + wire::header_size, frame.end()};
}

// The header counts the payload alone: a 9-byte payload makes a 13-byte frame whose header says 9.
TEST(FrameCodec, EveryMessageSurvivesARoundTrip) {
  for (const auto& message : sample_messages()) {
    SCOPED_TRACE(message.index());
    const auto frame = wire::encode_frame(message);
    ASSERT_TRUE(frame);
    const auto length = wire::decode_header(std::span<const std::uint8_t, 4>(frame->data(), 4));
    ASSERT_TRUE(length);
    EXPECT_EQ(*length, frame->size() - wire::header_size);
    const auto decoded = wire::decode_payload(payload_of(*frame));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, message);
  }
}

// Cuts run from the empty payload to one byte short of the whole. With the extra byte added, this
// pins the decoder to consuming a payload exactly.
TEST(FrameCodec, EveryTruncationAndEveryExtraByteIsRefused) {
  for (const auto& message : sample_messages()) {
    SCOPED_TRACE(message.index());
    const auto payload = payload_of(*wire::encode_frame(message));
    for (std::size_t cut = 0; cut < payload.size(); ++cut) {
      EXPECT_FALSE(wire::decode_payload(std::span(payload.data(), cut))) << "cut at " << cut;
    }
    auto longer = payload;
    longer.push_back(0);
    EXPECT_FALSE(wire::decode_payload(longer));
  }
}

// These payloads go to decode_payload without a header, so a refusal can't come from the frame
// length check.
TEST(FrameCodec, ForgedFieldsAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> payload;
  };
  const Case cases[] = {
      {"unknown message kind", {0x7F, 1, 0, 0, 0}},
      {"kind zero", {0x00}},
      {"names count far beyond the bytes", {2, 1, 0, 0, 0, 0, 4, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"text length beyond the bytes", {2, 1, 0, 0, 0, 0, 4, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0x7F}},
      {"text length of an odd byte", {2, 1, 0, 0, 0, 0, 4, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x41}},
      {"unknown value type (a VARIANT array)",
       {4, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 4, 0, 0, 1, 0, 0, 0, 0x03, 0x20, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"presence flag that is neither 0 nor 1",
       {3, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(wire::decode_payload(c.payload)) << c.what;
  }
}

TEST(FrameCodec, MoreItemsThanTheLimitAreRefusedEvenWhenTheBytesAreThere) {
  // Builds a request whose bytes really back its count: 9 fixed bytes, a 4-byte count, then a zero
  // 4-byte length per name. A count of 3 gives 9 + 4 + 12 = 25 bytes, so only the item limit can
  // cause the refusal.
  auto names_request = [](std::uint32_t count) {
    std::vector<std::uint8_t> payload = {2, 1, 0, 0, 0, 0, 4, 0, 0};
    for (int shift = 0; shift < 32; shift += 8) payload.push_back(std::uint8_t(count >> shift));
    payload.resize(payload.size() + 4 * std::size_t{count}, 0);  // empty names
    return payload;
  };
  EXPECT_TRUE(wire::decode_payload(names_request(wire::max_items)));
  EXPECT_FALSE(wire::decode_payload(names_request(wire::max_items + 1)));
}

TEST(FrameCodec, HeaderRefusesEmptyAndOversizedFrames) {
  const std::uint8_t empty[4] = {0, 0, 0, 0};
  // The low byte comes first, so this reads as 0x10 << 16 = 1,048,576, and the next array is one
  // more.
  const std::uint8_t largest[4] = {0x00, 0x00, 0x10, 0x00};  // exactly max_payload_size
  const std::uint8_t too_large[4] = {0x01, 0x00, 0x10, 0x00};
  const std::uint8_t huge[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(wire::decode_header(empty));
  EXPECT_EQ(wire::decode_header(largest), wire::max_payload_size);
  EXPECT_FALSE(wire::decode_header(too_large));
  EXPECT_FALSE(wire::decode_header(huge));
}

TEST(FrameCodec, EncoderRefusesWhatTheDecoderWouldRefuse) {
  wire::GetIdsRequest too_many;
  too_many.names.assign(wire::max_items + 1, u"x");
  EXPECT_FALSE(wire::encode_frame(too_many));

  wire::InvokeRequest too_long;
  // Each character takes two bytes, so this text alone fills max_payload_size and leaves no room
  // for the other fields.
  too_long.arguments.push_back(text_value(std::u16string(wire::max_payload_size / 2, u'x')));
  EXPECT_FALSE(wire::encode_frame(too_long));

  wire::InvokeRequest fits;
  // Dropping 64 characters frees 128 bytes, enough for the remaining fields of the request.
  fits.arguments.push_back(text_value(std::u16string(wire::max_payload_size / 2 - 64, u'x')));
  const auto frame = wire::encode_frame(fits);
  ASSERT_TRUE(frame);
  EXPECT_EQ(wire::decode_payload(payload_of(*frame)), wire::Message(fits));
}

}  // namespace
