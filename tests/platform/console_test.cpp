/*
 * Checks the console's writing and input-discarding functions on real file descriptors. Each test
 * passes its body to run_with_captured_streams, which forks, points the child's output streams at
 * temporary files and returns their text for the parent to compare. Standard output is held back
 * until a line break, so bodies that print there call flush_out before the child ends.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarvoke::platform {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `body` in a child process whose standard output and error go to files; returns what
// the two files hold once the child has ended.
template <class Body>
std::pair<std::string, std::string> run_with_captured_streams(Body body) {
  // Writable arrays, because mkstemp replaces the X's in place; the resulting names are used again
  // to read and unlink the files.
  char out_name[] = "/tmp/tarvoke-console-out-XXXXXX";
  char err_name[] = "/tmp/tarvoke-console-err-XXXXXX";
  const int out_fd = mkstemp(out_name);
  const int err_fd = mkstemp(err_name);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    body();
    // _exit skips exit handlers and static destructors, so the child does not run the test
    // program's own shutdown.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(out_fd);
  close(err_fd);
  std::pair<std::string, std::string> streams{read_file(out_name), read_file(err_name)};
  unlink(out_name);
  unlink(err_name);
  // A child ended by a signal fails here, even if its captured text looks right.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return streams;
}

TEST(Console, StandardOutputHoldsTextUntilALineBreak) {
  const auto [out, err] = run_with_captured_streams([] {
    write_message(Stream::out, "SKIP a");
    write_message(Stream::out, " (reason)\npartial");
    write_message(Stream::err, "unbuffered");
    // What is on disk now: the complete line only.
    const std::string seen = read_file("/proc/self/fd/1");
    // The verdict goes to standard error, as more text on standard output would change the stream
    // being tested.
    write_message(Stream::err, seen == "SKIP a (reason)\n" ? "|held" : "|not held: " + seen);
    flush_out();
  });
  EXPECT_EQ(out, "SKIP a (reason)\npartial");
  EXPECT_EQ(err, "unbuffered|held");
}

TEST(Console, LinesFromManyThreadsStayWhole) {
  const auto [out, err] = run_with_captured_streams([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([t] {
        for (int i = 0; i < 200; ++i) {
          print_out("OK   /folder/worker-{}/file-{}.pdf\n", t, i);
          print_err("worker {}: message {}\n", t, i);
        }
      });
    }
    for (auto& thread : threads) thread.join();
    flush_out();
  });
  for (const auto& [text, prefix] : {std::pair{out, std::string("OK   /folder/worker-")}, std::pair{err, std::string("worker ")}}) {
    std::istringstream lines(text);
    std::set<std::string> seen;
    std::string line;
    while (std::getline(lines, line)) {
      EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
      seen.insert(line);
    }
    // The set drops duplicates, so a lost, repeated or merged line leaves fewer than 1600 entries.
    EXPECT_EQ(seen.size(), 8u * 200u);
  }
}

TEST(Console, WritingToAClosedPipeIsNotFatal) {
  const auto [out, err] = run_with_captured_streams([] {
    prepare_console();
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // With no reader left, a write to the pipe raises SIGPIPE, which by default ends the process.
    close(pipe_fds[0]);
    dup2(pipe_fds[1], STDOUT_FILENO);
    print_out("nobody reads this\n");
    flush_out();
    print_err("still alive\n");
  });
  EXPECT_EQ(err, "still alive\n");
}

TEST(Console, DiscardInputLineStopsAtTheFirstLineBreakOrTheEnd) {
  const auto [out, err] = run_with_captured_streams([] {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    ASSERT_EQ(write(pipe_fds[1], "first\nsecond\n", 13), 13);
    // Without this close, the discard at the end of input would wait for more instead of
    // returning.
    close(pipe_fds[1]);
    dup2(pipe_fds[0], STDIN_FILENO);
    discard_input_line();
    char rest[16] = {};
    // Of the 13 bytes, the discard may take only the 6 of "first\n"; reading ahead would lose part
    // of "second\n".
    const ssize_t got = read(STDIN_FILENO, rest, sizeof rest - 1);
    print_err("rest={}", std::string(rest, got > 0 ? static_cast<size_t>(got) : 0));
    discard_input_line();  // at the end of input: returns at once
    close(STDIN_FILENO);
    discard_input_line();  // no standard input at all: returns at once
  });
  EXPECT_EQ(err, "rest=second\n");
}

}  // namespace
}  // namespace tarvoke::platform
