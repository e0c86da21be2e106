#include "platform/machine_lock.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/utf16.h"

namespace tarvoke::platform {

MachineLock::Outcome MachineLock::take(const std::string& name, std::chrono::milliseconds time_limit,
                                       std::optional<MachineLock>& taken) {
  taken.reset();
  // The global namespace spans every session, so runs of different users see one mutex.
  const std::wstring global_name = L"Global\\" + win32::wide_from_utf8(name);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, global_name.c_str());
  if (mutex == nullptr) return Outcome::unavailable;
  const auto limit = std::clamp<long long>(time_limit.count(), 0, INFINITE - 1);
  const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(limit));
  // An owner that ended without freeing the mutex hands it over; nothing it guarded is left
  // half done, since it guards only the moments of a start.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    taken.emplace(MachineLock(reinterpret_cast<std::intptr_t>(mutex)));
    return Outcome::taken;
  }
  CloseHandle(mutex);
  return waited == WAIT_TIMEOUT ? Outcome::timed_out : Outcome::unavailable;
}

MachineLock::~MachineLock() {
  if (native_ == none) return;
  const HANDLE mutex = reinterpret_cast<HANDLE>(native_);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace tarvoke::platform
