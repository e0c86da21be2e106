#include "platform/thread.h"

#include <pthread.h>

#include <memory>

#include "platform/thread_body.h"

namespace tarvoke::platform {

namespace {
constexpr size_t stack_reservation = 2 * 1024 * 1024;
}

struct Thread::State {
  std::function<void()> body;
  pthread_t thread{};
  bool joined = false;
  bool ended_normally = false;  // written by the thread, read after pthread_join
};

namespace {
void* thread_main(void* argument) {
  // The thread's own share of its state: a detached thread frees the state as it ends.
  const std::unique_ptr<std::shared_ptr<Thread::State>> share(static_cast<std::shared_ptr<Thread::State>*>(argument));
  Thread::State& state = **share;
  state.ended_normally = run_thread_body(state.body);
  return nullptr;
}
}  // namespace

Expected<Thread, SystemError> Thread::start(std::function<void()> body) {
  auto state = std::make_shared<State>();
  state->body = std::move(body);
  auto* share = new std::shared_ptr<State>(state);
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) {
    error = pthread_attr_setstacksize(&attributes, stack_reservation);
    if (error == 0) error = pthread_create(&state->thread, &attributes, thread_main, share);
    pthread_attr_destroy(&attributes);
  }
  if (error != 0) {
    delete share;
    return unexpected(system_error(static_cast<std::uint32_t>(error)));
  }
  return Thread(std::move(state));
}

Thread::Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&&) noexcept = default;

Thread::~Thread() {
  // A thread not waited for (a worker left behind, the fatal stop) runs on with its own share.
  if (state_ && !state_->joined) pthread_detach(state_->thread);
}

bool Thread::join() {
  if (!state_ || state_->joined) return false;
  pthread_join(state_->thread, nullptr);
  state_->joined = true;
  return state_->ended_normally;
}

}  // namespace tarvoke::platform
