/*
 * Builds the status line's text from the counts and the elapsed seconds, taking the time left from
 * the average pace so far.
 */
#include "driver/progress_line.h"

#include <cmath>

#include "common/format.h"

namespace tarvoke {

namespace {

std::string two_digits(std::uint64_t n) { return n < 10 ? format("0{}", n) : format("{}", n); }

}  // namespace

std::string duration_text(double seconds) {
  // The negated test also sends NaN to 0, so it never reaches llround. Rounding comes before the
  // unit is chosen: 59.6 becomes 60 and prints as `1m00s`.
  const std::uint64_t whole = !(seconds > 0.0) ? 0 : static_cast<std::uint64_t>(std::llround(seconds));
  if (whole < 60) return format("{}s", whole);
  if (whole < 3600) return format("{}m{}s", whole / 60, two_digits(whole % 60));
  return format("{}h{}m", whole / 3600, two_digits(whole % 3600 / 60));
}

std::string progress_text(std::uint64_t done, std::uint64_t total, double elapsed_seconds) {
  const std::string head = format("[{}/{}] {}", done, total, duration_text(elapsed_seconds));
  if (done == 0 || done >= total) return head;
  // With 10 of 40 done in 60 seconds, 6 seconds each for the other 30 makes 180, shown as `3m00s`.
  const double left = elapsed_seconds / static_cast<double>(done) * static_cast<double>(total - done);
  return format("{}, about {} left", head, duration_text(left));
}

}  // namespace tarvoke
