#include "platform/thread.h"

#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

namespace tarvoke::platform {
namespace {

TEST(Thread, JoinTellsANormalEndFromAnEscapedException) {
  std::atomic<int> ran{0};
  testing::internal::CaptureStderr();  // before the threads start: the failure is written at once
  auto normal = Thread::start([&] { ++ran; });
  auto failing = Thread::start([&] {
    ++ran;
    throw std::runtime_error("boom");
  });
  ASSERT_TRUE(normal.has_value());
  ASSERT_TRUE(failing.has_value());
  EXPECT_TRUE(normal->join());
  EXPECT_FALSE(failing->join());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ran.load(), 2);
  EXPECT_NE(err.find("boom"), std::string::npos) << err;
}

TEST(Thread, RunsWithAStackOfTwoMebibytes) {
  // A 1 MiB frame fits only when the thread got its own reservation: the default follows
  // `ulimit -s` and may be far smaller. (Not larger: sanitizers keep their own per-thread
  // state in the same reservation.)
  auto thread = Thread::start([] {
    volatile char big[1024 * 1024];
    big[0] = 1;
    big[sizeof big - 1] = big[0];
  });
  ASSERT_TRUE(thread.has_value());
  EXPECT_TRUE(thread->join());
}

}  // namespace
}  // namespace tarvoke::platform
