#pragma once
// What the rest of the runtime asks of the calling thread's state.

namespace tarvoke::com {

// True between a successful CoInitializeEx and its balancing CoUninitialize on this thread.
bool thread_is_initialized();

}  // namespace tarvoke::com
