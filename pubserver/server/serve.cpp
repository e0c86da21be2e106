/*
 * Runs one client's conversation as a loop: announce the root object, then read a request, hand it
 * to the PublisherServer and send back any answer it gives. The objects' state lives in the
 * server; the loop itself keeps only two deadlines, one for the busy period and one for leaving
 * after a quit. A request is dealt with completely before the next is read.
 */
#include "pubserver/server/serve.h"

#include <cstdio>
#include <optional>
#include <variant>

#include "platform/automation_runtime.h"
#include "platform/wire/channel.h"

namespace pubserver {

namespace com = tarvoke::com;

namespace {

void complain(const char* text) { std::fprintf(stderr, "pubserver: %s\n", text); }

// The refusal of a busy server for a request that expects an answer; none for a release,
// which the client does not wait for and which is carried out.
std::optional<com::wire::Message> busy_refusal(const com::wire::Message& request) {
  if (const auto* lookup = std::get_if<com::wire::GetIdsRequest>(&request)) {
    com::wire::IdsAnswer refusal;
    refusal.result = RPC_E_CALL_REJECTED;
    // One id for each requested name: a lookup of three names is refused with three
    // DISPID_UNKNOWN.
    refusal.ids.assign(lookup->names.size(), DISPID_UNKNOWN);
    return refusal;
  }
  if (std::holds_alternative<com::wire::InvokeRequest>(request)) {
    com::wire::InvokeAnswer refusal;
    refusal.result = RPC_E_CALL_REJECTED;
    return refusal;
  }
  return std::nullopt;
}

}  // namespace

int serve(int socket, PublisherServer& server, std::chrono::milliseconds busy_for) {
  if (!com::send_message(socket, com::wire::Ready{PublisherServer::root})) return 0;
  const auto busy_until = std::chrono::steady_clock::now() + busy_for;
  std::optional<std::chrono::steady_clock::time_point> leave_by;
  for (;;) {
    if (server.finished()) return 0;
    // Set once, when quitting is first seen, so later requests cannot push the deadline back.
    if (server.quitting() && !leave_by) {
      leave_by = std::chrono::steady_clock::now() + quit_grace_period;
    }
    auto request = com::receive_message(socket, leave_by);
    if (!request) {
      switch (request.error()) {
        case com::ChannelError::closed:
        case com::ChannelError::timed_out:
          return 0;
        case com::ChannelError::malformed:
          complain("the client sent a malformed frame; closing the connection");
          return 1;
        case com::ChannelError::failed:
          complain("reading from the client failed; closing the connection");
          return 1;
      }
    }
    // Judged once the request has been received. A refused request never reaches handle(), so it
    // changes nothing in the server.
    if (std::chrono::steady_clock::now() < busy_until) {
      if (auto refusal = busy_refusal(*request)) {
        if (!com::send_message(socket, *refusal)) return 0;
        continue;
      }
    }
    Reply reply = server.handle(*request);
    if (auto* error = std::get_if<ProtocolError>(&reply)) {
      std::fprintf(stderr, "pubserver: %s; closing the connection\n", error->text.c_str());
      return 1;
    }
    // A reply that holds neither an error nor a message sends nothing.
    if (auto* answer = std::get_if<com::wire::Message>(&reply)) {
      if (!com::send_message(socket, *answer)) return 0;  // the client is gone
    }
  }
}

}  // namespace pubserver
