#pragma once
// The shared Publisher objects (pubserver/server/) served through COM: each automation object
// the client holds is an IDispatch that hands its calls to the one PublisherServer of this
// process, on the thread of its single-threaded apartment.

#include <windows.h>
#include <ole2.h>

#include <functional>

#include "pubserver/server/publisher_server.h"

namespace pubserver::win32 {

class AutomationServer {
 public:
  struct Events {
    std::function<void()> finished;        // the client released its last object
    std::function<void()> quit_requested;  // "Quit" succeeded: leave soon, even if objects stay held
  };

  AutomationServer(PublisherServer server, Events events);
  AutomationServer(const AutomationServer&) = delete;
  AutomationServer& operator=(const AutomationServer&) = delete;

  // A class factory that creates Publisher's Application, once: a new reference for the caller.
  // The server must outlive it.
  IClassFactory* make_class_factory();

  // For the objects: their calls, a COM object for a reference the server handed out, and the
  // end of a COM object, which gives up its server reference.
  Reply handle(const tarvoke::com::wire::Message& request);
  IDispatch* wrap(std::uint32_t object);
  void release(std::uint32_t object);
  bool take_application();

 private:
  void report_progress();

  PublisherServer server_;
  Events events_;
  bool application_taken_ = false;
  bool quit_reported_ = false;
  bool finish_reported_ = false;
};

}  // namespace pubserver::win32
