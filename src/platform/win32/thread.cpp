#include "platform/thread.h"

#include <windows.h>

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
  auto* state = static_cast<Thread::State*>(argument);
  state->ended_normally = run_thread_body(state->body);
  return 0;
}
}  // namespace

Expected<Thread, SystemError> Thread::start(std::function<void()> body) {
  auto state = std::make_unique<State>();
  state->body = std::move(body);
  // The size is the reservation of address space, not memory committed up front.
  state->thread = CreateThread(nullptr, stack_reservation, thread_main, state.get(),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (state->thread == nullptr) return unexpected(last_system_error());
  return Thread(std::move(state));
}

Thread::Thread(std::unique_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&&) noexcept = default;

Thread::~Thread() {
  if (state_ && !state_->joined) {
    // Only on the fatal path, where the process ends without waiting; the state must outlive
    // the thread, so it is left to the process's end.
    CloseHandle(state_->thread);
    (void)state_.release();
  }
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
