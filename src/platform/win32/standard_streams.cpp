#include "platform/standard_streams.h"

#include <windows.h>

namespace tarvoke::platform {

namespace {

// A handle value the process was given but that names no open object may be handed out
// again by a later open, and writes meant for the stream would go there.
bool is_open_handle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  SetLastError(ERROR_SUCCESS);
  if (GetFileType(handle) != FILE_TYPE_UNKNOWN) return true;
  return GetLastError() != ERROR_INVALID_HANDLE;
}

}  // namespace

void open_missing_standard_streams() {
  const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (const DWORD which : streams) {
    if (is_open_handle(GetStdHandle(which))) continue;
    const DWORD access = which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    // Owned by the standard-handle table for the rest of the process, so never closed here.
    // Not inheritable: this program starts no child that is owed it.
    const HANDLE null_device = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (null_device == INVALID_HANDLE_VALUE) return;  // nothing better to put there
    SetStdHandle(which, null_device);
  }
}

}  // namespace tarvoke::platform
