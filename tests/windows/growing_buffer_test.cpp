// Reading text of unknown length from a Win32 call: every way the call may answer, including
// those Wine never gives (it fails GetFinalPathNameByHandleW outright beyond 267 units).
#include "platform/win32/growing_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvoke::platform::win32 {
namespace {

// A call that answers from a script, one answer per call, writing `text` when it reports success.
struct ScriptedCall {
  std::wstring text;
  std::vector<BufferAnswer> answers;
  std::vector<std::uint32_t> sizes_seen;
  BufferAnswer operator()(wchar_t* buffer, std::uint32_t size) {
    sizes_seen.push_back(size);
    const BufferAnswer answer = answers.at(sizes_seen.size() - 1);
    if (answer.length > 0 && answer.length < size) text.copy(buffer, answer.length);
    return answer;
  }
};

TEST(GrowingBuffer, GrowsAsTheCallAsksUntilTheTextFits) {
  const std::wstring long_text(700, L'x');
  const struct {
    const char* name;
    std::wstring text;
    std::vector<BufferAnswer> answers;
    std::vector<std::uint32_t> sizes;
  } cases[] = {
      {"fits at once", L"\\\\?\\C:\\a.pub", {{12, 0}}, {512}},
      {"asks for its size, zero counted", long_text, {{701, 122}, {700, 0}}, {512, 701}},
      {"fills the buffer exactly", long_text, {{512, error_insufficient_buffer}, {700, 0}}, {512, 1024}},
      {"changes between calls", long_text, {{600, 122}, {701, 122}, {700, 0}}, {512, 600, 701}},
  };
  for (const auto& c : cases) {
    ScriptedCall call{c.text, c.answers, {}};
    const auto read = read_into_growing_buffer(std::ref(call), 512);
    ASSERT_TRUE(read.has_value()) << c.name;
    EXPECT_EQ(*read, c.text) << c.name;
    EXPECT_EQ(call.sizes_seen, c.sizes) << c.name;
  }
}

TEST(GrowingBuffer, FailuresAndRunawayGrowthEndTheReading) {
  ScriptedCall failing{L"", {{0, 234}}, {}};
  const auto failed = read_into_growing_buffer(std::ref(failing), 512);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), 234u);

  // Always filling the buffer exactly: doubling stops at the limit instead of going on.
  std::vector<BufferAnswer> forever;
  for (std::uint32_t size = 512; size <= growing_buffer_limit; size *= 2) forever.push_back({size, 122});
  ScriptedCall runaway{L"", forever, {}};
  const auto stopped = read_into_growing_buffer(std::ref(runaway), 512);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), error_filename_exced_range);
  EXPECT_EQ(runaway.sizes_seen.back(), growing_buffer_limit);
}

}  // namespace
}  // namespace tarvoke::platform::win32
