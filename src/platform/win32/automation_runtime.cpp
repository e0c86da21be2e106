#include "platform/automation_runtime.h"

#include "platform/win32/system_message.h"
#include "platform/win32/utf16.h"

namespace tarvoke::platform {

std::optional<ProcessHandle> server_process_of(IDispatch*) { return std::nullopt; }

void set_server_start_time_limit(std::chrono::milliseconds) {}

std::vector<std::string> server_paths_sought() { return {}; }

bool set_server_folders(std::optional<ServerFolders>) { return true; }

std::string hresult_system_message(HRESULT code) {
  // No message (or a failing lookup) leaves the code to speak for itself.
  const auto message = win32::system_message(static_cast<DWORD>(code));
  if (!message) return {};
  return win32::utf8_from_wide(*message);
}

}  // namespace tarvoke::platform
