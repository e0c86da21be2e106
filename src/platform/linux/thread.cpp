#include "platform/thread.h"

#include <pthread.h>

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
  auto* state = static_cast<Thread::State*>(argument);
  state->ended_normally = run_thread_body(state->body);
  return nullptr;
}
}  // namespace

Expected<Thread, SystemError> Thread::start(std::function<void()> body) {
  auto state = std::make_unique<State>();
  state->body = std::move(body);
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) {
    error = pthread_attr_setstacksize(&attributes, stack_reservation);
    if (error == 0) error = pthread_create(&state->thread, &attributes, thread_main, state.get());
    pthread_attr_destroy(&attributes);
  }
  if (error != 0) return unexpected(system_error(static_cast<std::uint32_t>(error)));
  return Thread(std::move(state));
}

Thread::Thread(std::unique_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&&) noexcept = default;

Thread::~Thread() {
  if (state_ && !state_->joined) {
    // Only on the fatal path, where the process ends without waiting; the state must outlive
    // the thread, so it is left to the process's end.
    pthread_detach(state_->thread);
    (void)state_.release();
  }
}

bool Thread::join() {
  if (!state_ || state_->joined) return false;
  pthread_join(state_->thread, nullptr);
  state_->joined = true;
  return state_->ended_normally;
}

}  // namespace tarvoke::platform
