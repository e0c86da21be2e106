#include "platform/thread.h"

#include <windows.h>

#include <memory>

#include "platform/thread_body.h"

namespace tarvoke::platform {

namespace {
constexpr SIZE_T stack_reservation = 2 * 1024 * 1024;
}

struct Thread::State {
  std::function<void()> body;
  HANDLE thread = nullptr;
  bool joined = false;
  bool ended_normally = false;  // written by the thread, read after the wait for its end
};

namespace {
DWORD WINAPI thread_main(void* argument) {
  // The thread's own share of its state: a detached thread frees the state as it ends.
  const std::unique_ptr<std::shared_ptr<Thread::State>> share(static_cast<std::shared_ptr<Thread::State>*>(argument));
  Thread::State& state = **share;
  state.ended_normally = run_thread_body(state.body);
  return 0;
}
}  // namespace

Expected<Thread, SystemError> Thread::start(std::function<void()> body) {
  auto state = std::make_shared<State>();
  state->body = std::move(body);
  auto* share = new std::shared_ptr<State>(state);
  // The size is the reservation of address space, not memory committed up front.
  state->thread = CreateThread(nullptr, stack_reservation, thread_main, share,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (state->thread == nullptr) {
    const SystemError error = last_system_error();
    delete share;
    return unexpected(error);
  }
  return Thread(std::move(state));
}

Thread::Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&&) noexcept = default;

Thread::~Thread() {
  // A thread not waited for (a worker left behind, the fatal stop) runs on with its own share.
  if (state_ && !state_->joined) CloseHandle(state_->thread);
}

bool Thread::join() {
  if (!state_ || state_->joined) return false;
  WaitForSingleObject(state_->thread, INFINITE);
  CloseHandle(state_->thread);
  state_->thread = nullptr;
  state_->joined = true;
  return state_->ended_normally;
}

}  // namespace tarvoke::platform
