// pubserver.exe: the stand-in for Microsoft Publisher's automation server in the Windows build,
// a COM local server for "Publisher.Application" with the same objects, argument checks and
// injected faults as the Linux pubserver. COM starts it with -Embedding; a person or a test
// registers it with /RegServer.

#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "pubserver/server/fault_rules.h"
#include "pubserver/server/publisher_server.h"
#include "pubserver/win32/automation_server.h"
#include "pubserver/win32/busy_filter.h"
#include "pubserver/win32/registration.h"
#include "pubserver/win32/standin_pdf.h"

namespace {

constexpr int exit_usage = 2;
// How long the server stays after "Quit" for the client to release its objects; then it
// leaves anyway, as Publisher does.
constexpr UINT quit_grace_ms = 5000;

const char* const usage_text =
    "usage: pubserver.exe /RegServer | /UnregServer | --help\n"
    "\n"
    "A stand-in for Microsoft Publisher's automation server, for tests: a COM local server for\n"
    "the ProgID \"Publisher.Application\" with its Application and document objects, one\n"
    "process per instance. COM starts it with -Embedding.\n"
    "\n"
    "/RegServer registers this executable as that ProgID's server (refused when the ProgID\n"
    "belongs to another server, such as an installed Publisher); /UnregServer removes the\n"
    "registration again.\n"
    "\n"
    "This Windows build has no renderer: ExportAsFixedFormat writes a small PDF of its own,\n"
    "one page that names the source document.\n"
    "\n";

void usage_error(const char* problem) { std::fprintf(stderr, "pubserver: %s\n\n%s", problem, usage_text); }

bool is_switch(const std::wstring& argument, const wchar_t* name) {
  // Both "/Name" and "-Name", in any letter case, as COM and regsvr-style tools pass them.
  return argument.size() > 1 && (argument[0] == L'/' || argument[0] == L'-') &&
         _wcsicmp(argument.c_str() + 1, name) == 0;
}

std::wstring own_executable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The twin of the fault `startup:twin`: a second process of this image whose parent is this
// one's (the process that had COM start it), so that it looks as new a Publisher as this one.
// It only waits for this process to end, then ends too.
void start_twin() {
  using tarvoke::platform::ProcessEntry;
  const DWORD self = GetCurrentProcessId();
  DWORD parent_pid = 0;
  for (const ProcessEntry& entry : tarvoke::platform::snapshot_processes()) {
    if (entry.pid == self) parent_pid = entry.parent;
  }
  HANDLE parent = parent_pid != 0 ? OpenProcess(PROCESS_CREATE_PROCESS, FALSE, parent_pid) : nullptr;
  if (parent == nullptr) {
    std::fputs("pubserver: the twin's parent cannot be opened; no twin started\n", stderr);
    return;
  }
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  bool started = false;
  if (InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    if (UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, &parent, sizeof parent,
                                  nullptr, nullptr)) {
      startup.lpAttributeList = attributes;
      std::wstring command = L"\"" + own_executable() + L"\" --twin-of " + std::to_wstring(self);
      PROCESS_INFORMATION process{};
      started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                               EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup.StartupInfo, &process) != 0;
      if (started) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
      }
    }
    DeleteProcThreadAttributeList(attributes);
  }
  CloseHandle(parent);
  if (!started) std::fprintf(stderr, "pubserver: the twin could not be started: error %lu\n", GetLastError());
}

// The twin's whole life: wait for the server it stands beside to end.
int be_twin_of(const std::wstring& pid_text) {
  HANDLE server = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::wcstoul(pid_text.c_str(), nullptr, 10)));
  if (server == nullptr) return 0;
  WaitForSingleObject(server, INFINITE);
  CloseHandle(server);
  return 0;
}

// Publisher has a main window even when automation starts it hidden; the stand-in makes one
// that is never shown, so ActiveWindow.Hwnd names this process as Publisher's does. 0 when
// none can be made.
HWND make_main_window() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"TarvokePublisherStandIn";
  RegisterClassW(&window_class);
  HWND window = CreateWindowExW(0, window_class.lpszClassName, L"Publisher", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, window_class.hInstance, nullptr);
  if (window == nullptr) {
    // Without a display a top-level window may not be possible; a message-only one still
    // belongs to this process.
    window = CreateWindowExW(0, window_class.lpszClassName, L"Publisher", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             window_class.hInstance, nullptr);
  }
  return window;
}

pubserver::ProcessEffects windows_process_effects() {
  pubserver::ProcessEffects effects;
  effects.crash = [] { TerminateProcess(GetCurrentProcess(), 3); };
  effects.hang = [] {
    for (;;) Sleep(INFINITE);
  };
  effects.sleep = [](std::chrono::milliseconds duration) { Sleep(static_cast<DWORD>(duration.count())); };
  effects.start_twin = start_twin;
  return effects;
}

int serve_automation() {
  const auto state = tarvoke::platform::environment_value("PUBSERVER_STATE");
  auto faults = pubserver::FaultRules::parse(tarvoke::platform::environment_value("PUBSERVER_FAULTS").value_or(""),
                                            state);
  if (!faults) {
    std::fprintf(stderr, "pubserver: PUBSERVER_FAULTS: %s\n", faults.error().c_str());
    return 1;
  }
  const auto effects = windows_process_effects();
  // Faults of the start happen before the class is registered, where a real server that hangs
  // or dies while starting leaves its client.
  const auto startup = faults->action_for(pubserver::FaultMember::startup, {});
  if (!pubserver::survive_startup_faults(startup, effects)) return 1;

  const HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(initialized)) {
    std::fprintf(stderr, "pubserver: CoInitializeEx failed: 0x%08lX\n", static_cast<unsigned long>(initialized));
    return 1;
  }
  const auto busy_for = startup.busy;
  pubserver::win32::BusyFilter busy_filter(busy_for);
  if (busy_for.count() > 0) {
    IMessageFilter* previous = nullptr;
    const HRESULT filtered = CoRegisterMessageFilter(&busy_filter, &previous);
    if (FAILED(filtered)) {
      std::fprintf(stderr, "pubserver: CoRegisterMessageFilter failed: 0x%08lX\n", static_cast<unsigned long>(filtered));
      CoUninitialize();
      return 1;
    }
    if (previous != nullptr) previous->Release();
  }
  const DWORD thread = GetCurrentThreadId();
  pubserver::PublisherServer objects(std::move(*faults), pubserver::win32::export_standin_pdf, effects);
  const HWND main_window = make_main_window();
  objects.set_main_window(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(main_window)));
  pubserver::win32::AutomationServer server(
      std::move(objects),
      {[thread] { PostThreadMessageW(thread, WM_QUIT, 0, 0); },
       [] { SetTimer(nullptr, 0, quit_grace_ms, nullptr); }});
  IClassFactory* factory = server.make_class_factory();
  DWORD cookie = 0;
  // Single use: every instance a client creates gets a process of its own, as each Publisher
  // instance does, so that killing one never takes another client's objects with it.
  const HRESULT registered =
      CoRegisterClassObject(pubserver::win32::standin_clsid, factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie);
  if (FAILED(registered)) {
    std::fprintf(stderr, "pubserver: CoRegisterClassObject failed: 0x%08lX\n", static_cast<unsigned long>(registered));
    factory->Release();
    CoUninitialize();
    return 1;
  }

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && message.hwnd == nullptr) {
      // The grace period after "Quit" is over and the client still holds objects. Leaving the
      // apartment properly would wait on calls that may never come: the process just ends.
      CoRevokeClassObject(cookie);
      ExitProcess(0);
    }
    DispatchMessageW(&message);
  }
  CoRevokeClassObject(cookie);
  factory->Release();
  CoUninitialize();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::wstring> arguments = tarvoke::platform::command_line_operands(argc, argv);
  if (arguments.size() == 1 && (arguments[0] == L"--help" || arguments[0] == L"/?")) {
    std::fputs(usage_text, stdout);
    std::fputs(pubserver::fault_syntax_help, stdout);
    return 0;
  }
  if (arguments.size() == 1 && is_switch(arguments[0], L"RegServer")) {
    if (auto registered = pubserver::win32::register_server(own_executable()); !registered) {
      std::fprintf(stderr, "pubserver: /RegServer failed: %s\n", registered.error().c_str());
      return 1;
    }
    return 0;
  }
  if (arguments.size() == 1 && is_switch(arguments[0], L"UnregServer")) {
    if (auto removed = pubserver::win32::unregister_server(); !removed) {
      std::fprintf(stderr, "pubserver: /UnregServer failed: %s\n", removed.error().c_str());
      return 1;
    }
    return 0;
  }
  if (!arguments.empty() && is_switch(arguments[0], L"Embedding")) return serve_automation();
  if (arguments.size() == 2 && arguments[0] == L"--twin-of") return be_twin_of(arguments[1]);
  usage_error(arguments.empty() ? "nothing to do" : "unknown arguments");
  return exit_usage;
}
