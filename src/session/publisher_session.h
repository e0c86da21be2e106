#pragma once
// A worker's Publisher: its Application object, created out of process, with the server's
// process recorded in the worker's step watch so that the watchdog can kill exactly this server.

#include <string>

#include "automation/dispatch.h"
#include "common/expected.h"
#include "session/step_watch.h"

namespace tarvoke {

// Owned by one worker thread and never handed to another.
class PublisherSession {
 public:
  PublisherSession(DispatchObject application, StepWatch& watch)
      : application_(std::move(application)), watch_(&watch) {}
  PublisherSession(PublisherSession&&) noexcept = default;
  PublisherSession& operator=(PublisherSession&&) = delete;
  PublisherSession(const PublisherSession&) = delete;
  PublisherSession& operator=(const PublisherSession&) = delete;

  const DispatchObject& application() const { return application_; }
  StepWatch& watch() const { return *watch_; }

 private:
  friend void end_session(PublisherSession session);
  DispatchObject application_;
  StepWatch* watch_;
};

// Starts Publisher for the worker that owns `watch`, on a thread whose COM set-up succeeded,
// and sees its macros disabled: a Publisher whose macro level is not confirmed is ended (with
// a warning line) and one more is started; when that fails too, the start fails. The error is
// the whole text for the worker's line ("Publisher is not registered: {}", "could not start
// Publisher: {}"); nothing is left behind then and the start-up gate is free.
Expected<PublisherSession, std::string> start_session(StepWatch& watch);

// Quits Publisher (unless the watchdog killed it), closes the process handle and releases the
// Application object.
void end_session(PublisherSession session);

}  // namespace tarvoke
