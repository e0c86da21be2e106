#include "platform/process.h"

#include <windows.h>
#include <tlhelp32.h>

#include <string_view>
#include <utility>

#include "platform/win32/owned_handle.h"
#include "platform/win32/utf16.h"

namespace tarvoke::platform {

namespace {

// PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION: enough to end the process, nothing more.
constexpr DWORD terminate_access = 0x1001;

static_assert(sizeof(PROCESSENTRY32W) == 568, "tool help reads dwSize to know the entry's layout");

// szExeFile up to its first zero unit; all of it when it holds none.
std::wstring_view image_name_of(const PROCESSENTRY32W& entry) {
  const std::wstring_view field(entry.szExeFile, std::size(entry.szExeFile));
  return field.substr(0, field.find(L'\0'));
}

}  // namespace

std::vector<ProcessEntry> snapshot_processes() {
  std::vector<ProcessEntry> entries;
  const win32::OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return entries;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  // The walk ends at the first failing call, be it the end of the list or an error.
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    entries.push_back(ProcessEntry{entry.th32ProcessID, entry.th32ParentProcessID,
                                   win32::utf8_from_wide(image_name_of(entry))});
  }
  return entries;
}

std::string server_image_name() { return "mspub.exe"; }

// The DCOM launcher, which starts every out-of-process server.
std::string launcher_image_name() { return "svchost.exe"; }

ProcessId current_process_id() { return GetCurrentProcessId(); }

// Identifiers are reused quickly on Windows, and nothing recovers by them there.
bool process_is_gone(ProcessId) { return false; }

std::optional<ProcessId> process_of_window(std::int32_t window_handle) {
  // A window handle is 32 bits wide on 64-bit Windows too, which is why automation hands it
  // out as a Long; it is sign-extended back.
  const HWND window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(window_handle));
  DWORD pid = 0;
  if (window == nullptr || GetWindowThreadProcessId(window, &pid) == 0 || pid == 0) return std::nullopt;
  return static_cast<ProcessId>(pid);
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

ProcessHandle::~ProcessHandle() { close(); }

std::optional<ProcessHandle> ProcessHandle::open(ProcessId pid) {
  // Not inheritable: a server started later must not hold its predecessor's handle.
  const HANDLE handle = OpenProcess(terminate_access, FALSE, pid);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return std::nullopt;
  ProcessHandle opened;
  opened.handle_ = handle;
  return opened;
}

bool ProcessHandle::terminate() const {
  if (handle_ == nullptr) return false;
  return TerminateProcess(static_cast<HANDLE>(handle_), 1) != 0;
}

void ProcessHandle::close() {
  if (handle_ == nullptr) return;
  CloseHandle(static_cast<HANDLE>(handle_));  // a failure to close is ignored
  handle_ = nullptr;
}

bool ProcessHandle::is_open() const { return handle_ != nullptr; }

std::optional<std::uint64_t> ProcessHandle::resident_bytes() const { return std::nullopt; }

}  // namespace tarvoke::platform
