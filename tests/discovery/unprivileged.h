#pragma once
// Runs discovery as a user without privileges, so that refused access can be tested when the
// tests run as root (root reads every folder whatever its mode). The work happens in a forked
// child, which drops root there and sends its result back through a pipe.

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/discovery.h"

namespace tarvoke::testing {

inline constexpr unsigned nobody_id = 65534;

inline void send_field(int fd, const std::string& text) {
  const std::string record = std::to_string(text.size()) + ":" + text;
  std::size_t sent = 0;
  while (sent < record.size()) {
    const ssize_t n = ::write(fd, record.data() + sent, record.size() - sent);
    if (n <= 0) ::_exit(4);
    sent += static_cast<std::size_t>(n);
  }
}

inline bool take_field(std::string& stream, std::string& field) {
  const auto colon = stream.find(':');
  if (colon == std::string::npos) return false;
  const std::size_t length = std::stoul(stream.substr(0, colon));
  field = stream.substr(colon + 1, length);
  stream.erase(0, colon + 1 + length);
  return true;
}

// `root` must be reachable by that user (TempTree makes its root 0755).
inline InputList discover_unprivileged(const std::string& root, const std::vector<std::string>& operands) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(nobody_id) != 0 || ::setuid(nobody_id) != 0)) {
      ::_exit(2);
    }
    if (::access(root.c_str(), X_OK) != 0) ::_exit(3);
    const InputList list = discover_inputs(operands);
    for (const auto& file : list.files) {
      send_field(pipe_fds[1], "F");
      send_field(pipe_fds[1], file);
    }
    for (const auto& entry : list.rejected) {
      send_field(pipe_fds[1], "R");
      send_field(pipe_fds[1], entry.path);
      send_field(pipe_fds[1], entry.reason);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string stream;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    stream.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "unprivileged discovery failed, status " << status
                  << " (2: cannot drop root, 3: the test tree is not reachable by an unprivileged user)";
    return {};
  }
  InputList list;
  std::string tag;
  while (take_field(stream, tag)) {
    std::string path;
    take_field(stream, path);
    if (tag == "F") {
      list.files.push_back(path);
    } else {
      std::string reason;
      take_field(stream, reason);
      list.rejected.push_back({path, reason});
    }
  }
  return list;
}

}  // namespace tarvoke::testing
