#include "session/publisher_session.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "automation/bstr_text.h"
#include "automation/error_text.h"
#include "common/format.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "session/publisher_process.h"
#include "session/startup_gate.h"
#include "session/step_call.h"

namespace tarvoke {

namespace {

// The level at which Publisher disables the macros of every document it opens.
constexpr std::int32_t macros_disabled = 3;

// How many Publishers a worker starts, one after the other, to get one whose macros are off.
constexpr int macro_setting_attempts = 2;

// Sets the macro level and reads it back. Publisher starts with every macro enabled when
// automation starts it, so a session whose level is not confirmed must never open a document.
bool disable_macros(const DispatchObject& application, StepWatch& watch) {
  auto step = watch.begin_step("configure");
  const Variant level[] = {Variant::i4(macros_disabled)};
  const auto put = call_in_step(watch, step, application, "AutomationSecurity", DISPATCH_PROPERTYPUT, level);
  if (!put) {
    platform::print_err("warning: could not disable Publisher macros: {}\n", put.error().message);
    return false;
  }
  const auto read_back = call_in_step(watch, step, application, "AutomationSecurity", DISPATCH_PROPERTYGET);
  if (!read_back) {
    platform::print_err("warning: could not disable Publisher macros: {}\n", read_back.error().message);
    return false;
  }
  if (read_back->type() != VT_I4 || read_back->get().lVal != macros_disabled) {
    const std::string shown =
        read_back->type() == VT_I4 ? format("{}", read_back->get().lVal) : std::string("a value that is not a number");
    platform::print_err("warning: could not disable Publisher macros: AutomationSecurity reads back as {}, not {}\n",
                        shown, macros_disabled);
    return false;
  }
  return true;
}

// The process that owns the instance's main window, as Publisher tells it
// (Application.ActiveWindow.Hwnd); nothing when it cannot say.
std::optional<platform::ProcessId> main_window_owner(const DispatchObject& application, StepWatch& watch,
                                                     const StepWatch::Step& step) {
  auto window = call_in_step(watch, step, application, "ActiveWindow", DISPATCH_PROPERTYGET);
  if (!window) return std::nullopt;
  auto window_object = object_from_result("ActiveWindow", std::move(window).value());
  if (!window_object) return std::nullopt;
  const auto handle = call_in_step(watch, step, *window_object, "Hwnd", DISPATCH_PROPERTYGET);
  if (!handle || handle->type() != VT_I4) return std::nullopt;
  return platform::process_of_window(handle->get().lVal);
}

// Starts one Publisher and records its process; its macros are not yet seen to.
Expected<DispatchObject, std::string> start_server(StepWatch& watch) {
  auto step = watch.begin_step("startup");

  CLSID clsid{};
  const HRESULT found = CLSIDFromProgID(ole_string("Publisher.Application").c_str(), &clsid);
  if (FAILED(found)) {
    // Where the runtime has its own registry (Linux), the places it looked say what to fix.
    const std::vector<std::string> sought = platform::server_paths_sought();
    std::string where;
    for (std::size_t i = 0; i < sought.size(); ++i) {
      where += format("{}{}", i == 0 ? "; pubserver was looked for at " : " and at ", sought[i]);
    }
    return unexpected(format("Publisher is not registered: {}{}", error_text_of_failed_call(found), where));
  }

  // Where the runtime names its own server, a start waits on no other start, of this run or of
  // another on the machine; elsewhere the gate keeps two starts apart between the snapshots.
  std::optional<StartupGatePass> gate;
  ProcessIdSet before;
  if constexpr (!platform::runtime_knows_its_servers) {
    gate.emplace(watch.timeout());
    before = snapshot_publisher_pids();
  }
  // The server itself gets the whole time-out to start, however long the gate kept this worker.
  platform::set_server_start_time_limit(watch.timeout());
  const auto deadline = platform::MonotonicClock::now() + watch.timeout();
  IDispatch* created = nullptr;
  const HRESULT creation = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                            reinterpret_cast<void**>(&created));
  if (FAILED(creation) || created == nullptr) {
    std::string text = FAILED(creation) ? error_text_of_failed_call(creation) : error_text(0, nullptr);
    if (gate) gate->leave();
    if (platform::MonotonicClock::now() >= deadline) {
      return unexpected(format("could not start Publisher: no answer within {}s: {}", watch.timeout().count(), text));
    }
    return unexpected(format("could not start Publisher: {}", text));
  }
  DispatchObject application(created);
  // Where the runtime itself knows its server (Linux), no snapshot is needed and none can be
  // misread; otherwise this worker's server is the one new server process since `before`.
  std::optional<platform::ProcessHandle> process = platform::server_process_of(created);
  ProcessIdSet after;
  if (!process && gate) {
    after = snapshot_publisher_pids();
    process = open_new_publisher_process(gate->held(), before, after);
  }
  if (gate) gate->leave();
  if (!process) {
    // Several new Publishers (one started by hand, or by a run that shares no gate), or none
    // seen: the instance itself names its process through its main window.
    process = open_window_owner(main_window_owner(application, watch, step), after);
    if (!process) warn_process_unknown();
  }
  watch.set_process(std::move(process));
  return application;
}

}  // namespace

Expected<PublisherSession, std::string> start_session(StepWatch& watch) {
  for (int attempt = 1;; ++attempt) {
    auto application = start_server(watch);
    if (!application) return unexpected(std::move(application).error());
    PublisherSession session(std::move(application).value(), watch);
    if (disable_macros(session.application(), watch)) return session;
    end_session(std::move(session));
    if (attempt == macro_setting_attempts) return unexpected(std::string("could not start Publisher: its macros could not be disabled"));
  }
}

void end_session(PublisherSession session) {
  StepWatch& watch = *session.watch_;
  // A killed server cannot answer; asking it would only add a second, misleading failure.
  if (!watch.was_killed()) {
    auto step = watch.begin_step("quit");
    const auto result = call_in_step(watch, step, session.application_, "Quit", DISPATCH_METHOD);
    if (!result) platform::print_err("warning: Publisher.Quit failed: {}\n", result.error().message);
  }
  watch.close_process();
  session.application_.reset();
}

}  // namespace tarvoke
