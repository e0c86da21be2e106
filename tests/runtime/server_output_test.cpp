// A server's standard error as the client shows it: whole lines, nothing of a terminal's
// control, and nothing waited for once the server is gone.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/com/server_output.h"

namespace {

using tarvoke::com::ServerOutput;
using tarvoke::platform::UniqueFd;

const std::string replacement = "\xEF\xBF\xBD";

TEST(ServerLine, ShowsOnlyTextAndEndsWithItsOwnLineBreak) {
  const struct {
    const char* what;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"a plain line", "pubserver: warning: 3 characters are left out", "pubserver: warning: 3 characters are left out\n"},
      {"a terminal's escape sequence", "\x1b]0;owned\x07title", replacement + "]0;owned" + replacement + "title\n"},
      {"a carriage return that would overwrite the line", "fake OK\rreal", "fake OK" + replacement + "real\n"},
      {"a tab and a delete", "a\tb\x7f", "a" + replacement + "b" + replacement + "\n"},
      {"bytes that are not UTF-8", "caf\xe9 \xff", "caf" + replacement + " " + replacement + "\n"},
      {"UTF-8 kept", "Caf\xc3\xa9", "Caf\xc3\xa9\n"},
      {"an empty line", "", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tarvoke::com::displayable_server_line(c.bytes), c.shown);
  }
}

// The lines written, in order, as the writer received them.
std::mutex lines_lock;
std::vector<std::string> lines_written;

void record_line(std::string_view line) {
  const std::lock_guard<std::mutex> hold(lines_lock);
  lines_written.emplace_back(line);
}

std::vector<std::string> recorded() {
  const std::lock_guard<std::mutex> hold(lines_lock);
  return lines_written;
}

class ServerOutputThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    lines_written.clear();
    tarvoke::com::set_server_line_writer(record_line);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    read_end_ = UniqueFd(ends[0]);
    write_end_ = UniqueFd(ends[1]);
  }
  void TearDown() override { tarvoke::com::set_server_line_writer(nullptr); }

  void write(std::string_view bytes) {
    ASSERT_EQ(::write(write_end_.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  UniqueFd read_end_;
  UniqueFd write_end_;
};

TEST_F(ServerOutputThreaded, WholeLinesComeOutOnceWrittenAndTheLastOneAtTheEnd) {
  auto output = ServerOutput::start(std::move(read_end_));
  ASSERT_NE(output, nullptr);
  write("first\nsec");
  output->catch_up();
  EXPECT_EQ(recorded(), (std::vector<std::string>{"first\n"})) << "a line without its break waits";
  write("ond\nthird, never ended");
  output->catch_up();
  EXPECT_EQ(recorded(), (std::vector<std::string>{"first\n", "second\n"}));
  output.reset();
  EXPECT_EQ(recorded(), (std::vector<std::string>{"first\n", "second\n", "third, never ended\n"}));
}

// What the server started may keep the pipe open after it is gone: nothing waits for it.
TEST_F(ServerOutputThreaded, EndsWithoutWaitingForAWriterThatKeepsThePipeOpen) {
  auto output = ServerOutput::start(std::move(read_end_));
  ASSERT_NE(output, nullptr);
  write("last words\n");
  output.reset();  // write_end_ is still open
  EXPECT_EQ(recorded(), (std::vector<std::string>{"last words\n"}));
}

TEST_F(ServerOutputThreaded, EndsByItselfWhenEveryWriterHasClosedThePipe) {
  auto output = ServerOutput::start(std::move(read_end_));
  ASSERT_NE(output, nullptr);
  write("bye");
  write_end_.reset();
  for (int i = 0; i < 500 && recorded().empty(); ++i) ::usleep(2000);
  EXPECT_EQ(recorded(), (std::vector<std::string>{"bye\n"}));
}

// A line without end is cut, never held whole; a cut never splits a character.
TEST_F(ServerOutputThreaded, ALongLineIsCutBetweenCharacters) {
  auto output = ServerOutput::start(std::move(read_end_));
  ASSERT_NE(output, nullptr);
  const std::size_t limit = tarvoke::com::max_server_line_bytes;
  // "é" (two bytes) straddles the limit: the first piece ends before it.
  const std::string before(limit - 1, 'a');
  write(before + "\xc3\xa9" + "b\n");
  output->catch_up();
  EXPECT_EQ(recorded(), (std::vector<std::string>{before + "\n", "\xc3\xa9" "b\n"}));
}

}  // namespace
