#include "platform/linux/com/server_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "common/unicode.h"

namespace tarvoke::com {

namespace {

void write_to_standard_error(std::string_view line) {
  while (!line.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    line.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::atomic<ServerLineWriter> line_writer{write_to_standard_error};

bool continues_a_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Where a line cut at `limit` bytes ends (`bytes` is longer): not inside a UTF-8 sequence,
// which would show as two U+FFFD for one character. A sequence is at most four bytes.
std::size_t cut_before(std::string_view bytes, std::size_t limit) {
  std::size_t cut = limit;
  for (int back = 0; back < 3 && cut > 0 && continues_a_character(bytes[cut]); ++back) --cut;
  return cut == 0 || continues_a_character(bytes[cut]) ? limit : cut;
}

}  // namespace

void set_server_line_writer(ServerLineWriter writer) {
  line_writer.store(writer != nullptr ? writer : write_to_standard_error);
}

std::string displayable_server_line(std::string_view bytes) { return utf8_single_line(bytes) + "\n"; }

std::unique_ptr<ServerOutput> ServerOutput::start(UniqueFd read_end) {
  if (!read_end || ::fcntl(read_end.get(), F_SETFL, O_NONBLOCK) != 0) return nullptr;
  UniqueFd stop(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!stop) return nullptr;
  std::unique_ptr<ServerOutput> output(new ServerOutput(std::move(read_end), std::move(stop)));
  try {
    output->thread_ = std::thread([raw = output.get()] { raw->run(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return output;
}

ServerOutput::ServerOutput(UniqueFd read_end, UniqueFd stop) : pipe_(std::move(read_end)), stop_(std::move(stop)) {}

ServerOutput::~ServerOutput() {
  const std::uint64_t one = 1;
  (void)!::write(stop_.get(), &one, sizeof one);
  thread_.join();
}

void ServerOutput::catch_up() {
  const std::lock_guard<std::mutex> hold(mutex_);
  if (!ended_) take_available();
}

void ServerOutput::run() {
  for (;;) {
    pollfd entries[] = {{pipe_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
    if (::poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const std::lock_guard<std::mutex> hold(mutex_);
    // Told to stop: what is already there still goes out, but nothing is waited for (whatever
    // the server started may still hold the pipe open).
    const bool stopping = (entries[1].revents & POLLIN) != 0;
    if (!take_available() || stopping) break;
  }
  const std::lock_guard<std::mutex> hold(mutex_);
  ended_ = true;
  write_pending(true);
}

bool ServerOutput::take_available() {
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(pipe_.get(), buffer, sizeof buffer);
    if (got > 0) {
      pending_.append(buffer, static_cast<std::size_t>(got));
      write_pending(false);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN: all there is for now; 0: every writer has closed it; anything else ends it too.
    return got < 0 && errno == EAGAIN;
  }
}

void ServerOutput::write_pending(bool partial_too) {
  const ServerLineWriter writer = line_writer.load();
  std::string_view rest = pending_;
  for (;;) {
    const std::size_t end = rest.find('\n');
    if (end != std::string_view::npos && end <= max_server_line_bytes) {
      writer(displayable_server_line(rest.substr(0, end)));
      rest.remove_prefix(end + 1);
    } else if (rest.size() > max_server_line_bytes) {
      const std::size_t cut = cut_before(rest, max_server_line_bytes);
      writer(displayable_server_line(rest.substr(0, cut)));
      rest.remove_prefix(cut);
    } else {
      break;
    }
  }
  if (partial_too && !rest.empty()) {
    writer(displayable_server_line(rest));
    rest = {};
  }
  pending_.erase(0, pending_.size() - rest.size());
}

}  // namespace tarvoke::com
