#pragma once
// A request to stop the run (a signal, from the watcher thread): no worker takes another file,
// each server is ended so that a conversion under way fails at once and its temporary file is
// deleted, and the files not finished count as not attempted. A replacement of a PDF under way
// is not interrupted: it completes, or rolls back, as it always does.

#include <atomic>
#include <functional>
#include <mutex>

namespace tarvoke {

class RunStop {
 public:
  // From any thread. The first request is the one kept; false for a later one.
  bool request(int signal);

  bool requested() const { return signal_.load() != 0; }
  // The signal's number; 0 when no stop was requested.
  int signal() const { return signal_.load(); }

  // What a request does from now on (the pool's: end the servers, empty the queue); run at
  // once when the request came first. Replaces what was set before.
  void set_action(std::function<void()> action);
  void clear_action();

 private:
  std::atomic<int> signal_{0};
  std::mutex mutex_;  // over action_, and held while it runs
  std::function<void()> action_;
};

}  // namespace tarvoke
