#include "platform/held_file_retry.h"

#include <vector>

#include <gtest/gtest.h>

namespace tarvoke::platform {
namespace {

constexpr std::uint32_t held = 32;   // stands for a sharing violation
constexpr std::uint32_t other = 2;   // a failure no waiting mends

struct Case {
  const char* what;
  std::vector<std::uint32_t> failures;  // the error of each call in turn; success after them
  bool succeeds;
  std::vector<int> waits_ms;
};

// The schedule's ends: the first wait, the doubling up to the longest, the sum bounded by the
// time given, and no waiting at all for a failure of another kind.
TEST(RetryWhileHeld, WaitsLongerEachTimeAndGivesUpAfterItsTime) {
  const std::vector<std::uint32_t> always_held(100, held);
  const Case cases[] = {
      {"free at once", {}, true, {}},
      {"held for a moment", {held, held, held}, true, {10, 20, 40}},
      {"another failure stands at once", {other}, false, {}},
      {"held, then another failure", {held, other}, false, {10}},
      {"held for longer than the schedule", always_held, false,
       {10, 20, 40, 80, 160, 250, 250, 250, 250, 250, 250, 190}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t calls = 0;
    std::vector<int> waits;
    const auto result = retry_while_held(
        [&]() -> Expected<Ok, SystemError> {
          if (calls < c.failures.size()) return unexpected(SystemError{c.failures[calls++], "failed"});
          ++calls;
          return Ok{};
        },
        [](const SystemError& error) { return error.code == held; },
        [&](std::chrono::milliseconds wait) { waits.push_back(static_cast<int>(wait.count())); });
    EXPECT_EQ(result.has_value(), c.succeeds);
    EXPECT_EQ(waits, c.waits_ms);
    int total = 0;
    for (int wait : waits) total += wait;
    EXPECT_LE(total, 2000);
  }
}

}  // namespace
}  // namespace tarvoke::platform
