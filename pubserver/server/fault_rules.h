#pragma once
// Injected faults, for tests and demonstrations: PUBSERVER_FAULTS holds rules separated by
// ';', each MEMBER:EFFECT[:GLOB]. See the --help text for the full syntax.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"

namespace pubserver {

enum class FaultMember { startup, automation_security, active_window, open, export_as_fixed_format, close, quit };

enum class FaultEffect { hang, crash, crash_once, crash_later, crash_at, fail, delay, busy, hold, twin, empty, nofile, noobject, escape };

struct FaultRule {
  FaultMember member;
  FaultEffect effect;
  std::chrono::milliseconds delay{0};  // for delay, and for busy how long
  std::uint64_t nth = 0;               // for crash-at, the call that crashes (1 for the first)
  std::uint64_t megabytes = 0;         // for hold, how much memory each matching call keeps
  std::optional<std::string> glob;     // matched against the document's file name
};

// What a call should do, once every rule that matched it has been looked at.
struct FaultAction {
  std::chrono::milliseconds delay{0};  // the sum of every matching delay, slept first
  std::chrono::milliseconds busy{0};   // startup: how long every call is turned away as busy
  bool twin = false;                   // startup: start a second server process beside this one
  std::uint64_t hold_megabytes = 0;    // the sum of every matching hold, kept for the server's life
  std::optional<FaultEffect> effect;   // the first matching rule's other effect
};

class FaultRules {
 public:
  FaultRules() = default;

  // Reads the rules; `state_folder` is PUBSERVER_STATE (needed by crash-once, crash-later and
  // crash-at).
  // A rule that cannot be read is an error naming it.
  static tarvoke::Expected<FaultRules, std::string> parse(std::string_view text,
                                                          std::optional<std::string> state_folder);

  // The action for `member` on the document at `document_path` (empty for members that concern
  // no document). crash-once, crash-later and crash-at are settled here against the state
  // folder: the action is then crash or nothing.
  FaultAction action_for(FaultMember member, const std::string& document_path) const;

  const std::vector<FaultRule>& rules() const { return rules_; }

 private:
  std::vector<FaultRule> rules_;
  std::optional<std::string> state_folder_;
};

std::string_view member_name(FaultMember member);

// The --help text's account of the syntax.
extern const char* const fault_syntax_help;

}  // namespace pubserver
