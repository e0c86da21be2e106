#pragma once
// The automation objects pubserver serves: the Application (root) and the documents its
// "Open" returns. Answers one request at a time; knows nothing of sockets or processes, so
// it can be driven directly in tests.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/expected.h"
#include "platform/wire/frame_codec.h"
#include "pubserver/server/fault_rules.h"

namespace pubserver {

// Renders the document at the first path to a PDF at the second; says what it could not draw
// (render.h's RenderReport::not_drawn), empty where it drew everything.
using Renderer = std::function<tarvoke::Expected<std::string, std::string>(const std::string&,
                                                                           const std::string&)>;

// What injected faults do to the process; replaced in tests.
struct ProcessEffects {
  std::function<void()> crash;  // dies at once
  std::function<void()> hang;   // never returns
  std::function<void(std::chrono::milliseconds)> sleep;
  // Starts a second server process that ends with this one; empty where there is none to start.
  std::function<void()> start_twin;
  // Attempts what the server's confinement refuses, beside the document at the path, and
  // tells how each attempt ended; empty where the server is not confined.
  std::function<std::string(const std::string&)> escape;
};

// Carries out the faults injected into the server's start: waits, hangs or dies as the rules
// say. False when the start must fail (the reason is then on standard error). `startup` is the
// start's action, read once: the rules that count their calls count each start once.
bool survive_startup_faults(const FaultAction& startup, const ProcessEffects& effects);

// A request that breaks the conversation: the connection must end.
struct ProtocolError {
  std::string text;
};
struct NoAnswer {};
using Reply = std::variant<tarvoke::com::wire::Message, NoAnswer, ProtocolError>;

class PublisherServer {
 public:
  // `renderer` may be empty: export then fails with a description that says so.
  PublisherServer(FaultRules faults, Renderer renderer, ProcessEffects effects);

  // The object id of the Application, which the client holds one reference to from the start.
  static constexpr std::uint32_t root = 1;

  Reply handle(const tarvoke::com::wire::Message& request);

  // Every reference the client held has been released: the server has nothing left to do.
  bool finished() const { return objects_.empty(); }
  // "Quit" was called: the server leaves soon even if references are never released.
  bool quitting() const { return quitting_; }

  // The handle of the server's main window, which ActiveWindow.Hwnd gives (0: it has none).
  void set_main_window(std::int32_t handle) { main_window_ = handle; }

 private:
  enum class Kind { application, document, window };
  struct Object {
    Kind kind;
    std::uint32_t references = 1;
    std::string source;  // documents: the path "Open" was given
    bool closed = false;
  };

  tarvoke::com::wire::IdsAnswer get_ids(const tarvoke::com::wire::GetIdsRequest& request) const;
  tarvoke::com::wire::InvokeAnswer invoke(const tarvoke::com::wire::InvokeRequest& request);
  tarvoke::com::wire::InvokeAnswer invoke_application(const tarvoke::com::wire::InvokeRequest& request);
  tarvoke::com::wire::InvokeAnswer invoke_document(Object& document,
                                                   const tarvoke::com::wire::InvokeRequest& request);
  tarvoke::com::wire::InvokeAnswer invoke_window(const tarvoke::com::wire::InvokeRequest& request);
  tarvoke::com::wire::InvokeAnswer automation_security(const tarvoke::com::wire::InvokeRequest& request);
  tarvoke::com::wire::InvokeAnswer active_window(const tarvoke::com::wire::InvokeRequest& request);
  tarvoke::com::wire::InvokeAnswer open(const tarvoke::com::wire::InvokeRequest& request);
  tarvoke::com::wire::InvokeAnswer quit(const tarvoke::com::wire::InvokeRequest& request);
  tarvoke::com::wire::InvokeAnswer export_as_fixed_format(Object& document,
                                                          const tarvoke::com::wire::InvokeRequest& request);
  tarvoke::com::wire::InvokeAnswer close(Object& document, const tarvoke::com::wire::InvokeRequest& request);
  // An injected fault's outcome: a reply that replaces the call's own, or an effect (empty,
  // nofile, noobject) that the member carries out.
  struct Injected {
    std::optional<tarvoke::com::wire::InvokeAnswer> reply;
    std::optional<FaultEffect> effect;
  };
  Injected apply_faults(FaultMember member, const std::string& document_path);
  std::optional<ProtocolError> release(std::uint32_t object);

  FaultRules faults_;
  Renderer renderer_;
  ProcessEffects effects_;
  std::map<std::uint32_t, Object> objects_;
  std::uint32_t next_id_ = root + 1;
  std::int32_t automation_security_ = 1;
  std::int32_t main_window_ = 0;
  bool quitting_ = false;
  std::vector<std::string> held_;  // what hold rules keep, for the server's life
};

}  // namespace pubserver
