/*
 * Turns the fault rule text into a list of checked rules and, for each call a server is about to
 * answer, works out which injected fault applies. Parsing cuts the text at semicolons, checks
 * every rule in full and stops at the first bad one, so a rule set is either wholly valid or
 * refused. Deciding a call walks the rules in their written order: some effects add up, and of the
 * rest the first match wins. Effects that depend on earlier calls keep no count in memory; they
 * create marker files in a state folder, so the count outlives a crashed process. That folder must
 * therefore be verified during parsing, before any call is decided.
 */
#include "pubserver/server/fault_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "common/format.h"
#include "pubserver/server/file_pattern.h"
#include "pubserver/server/system_names.h"

namespace pubserver {

namespace {

struct MemberName {
  std::string_view name;
  FaultMember member;
};

// Read in both directions: parse_rule looks up the exact, case-sensitive text, and member_name
// goes back from the value. The unknown-member message and the help text spell the same names out
// by hand, so a new entry has to be added there too.
constexpr MemberName member_names[] = {
    {"startup", FaultMember::startup},
    {"AutomationSecurity", FaultMember::automation_security},
    {"ActiveWindow", FaultMember::active_window},
    {"Open", FaultMember::open},
    {"ExportAsFixedFormat", FaultMember::export_as_fixed_format},
    {"Close", FaultMember::close},
    {"Quit", FaultMember::quit},
};

struct EffectName {
  std::string_view name;
  FaultEffect effect;
};

// Only the effects written as a bare word. Those that carry a number (delay, busy, hold, crash-at)
// are recognised by their prefix in parse_rule, so a plain "delay" without "=MS" is an unknown
// effect.
constexpr EffectName effect_names[] = {
    {"hang", FaultEffect::hang},           {"crash", FaultEffect::crash},
    {"crash-once", FaultEffect::crash_once}, {"crash-later", FaultEffect::crash_later},
    {"twin", FaultEffect::twin},
    {"fail", FaultEffect::fail},           {"empty", FaultEffect::empty},
    {"nofile", FaultEffect::nofile},       {"noobject", FaultEffect::noobject},
    {"escape", FaultEffect::escape},
};

// The most memory one hold rule may keep per call, in MiB.
constexpr std::uint64_t max_hold_mb = 4096;

// The latest call crash-at may name: it counts calls with a marker file each.
constexpr std::uint64_t max_crash_at = 1000;

// An effect that leaves markers must be listed here: this is what makes FaultRules::parse insist
// on a state folder, which action_for then dereferences without checking.
bool remembers_calls(FaultEffect effect) {
  return effect == FaultEffect::crash_once || effect == FaultEffect::crash_later || effect == FaultEffect::crash_at;
}

// The longest delay a rule may ask for: a day, as long as tarvoke's longest time limit.
constexpr std::uint64_t max_delay_ms = 86'400'000;

// Decides which members may carry a file pattern, and which may use hold and escape.
bool concerns_a_document(FaultMember member) {
  return member == FaultMember::open || member == FaultMember::export_as_fixed_format ||
         member == FaultMember::close;
}

// Strips spaces and tabs at the two ends only. Blanks around a colon stay, so "Open : crash" fails
// with the unknown member "Open ".
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Splits at the first two colons only, so later ones belong to the pattern:
// "Open:delay=50:a:b.pub" gives Open, delay=50 and "a:b.pub". A pattern cannot hold a semicolon,
// since the caller has already split there.
tarvoke::Expected<FaultRule, std::string> parse_rule(std::string_view rule) {
  const auto first_colon = rule.find(':');
  if (first_colon == std::string_view::npos) {
    return tarvoke::unexpected(tarvoke::format("'{}' is not MEMBER:EFFECT[:GLOB]", rule));
  }
  const std::string_view member_text = rule.substr(0, first_colon);
  std::string_view rest = rule.substr(first_colon + 1);
  const auto second_colon = rest.find(':');
  // Without a second colon the length is npos, and substr then takes all that is left.
  const std::string_view effect_text = rest.substr(0, second_colon);
  std::optional<std::string> glob;
  if (second_colon != std::string_view::npos) {
    glob = std::string(rest.substr(second_colon + 1));
    // Refused rather than read as "no pattern": an empty pattern would match no named file, while
    // a missing one matches every document.
    if (glob->empty()) {
      return tarvoke::unexpected(tarvoke::format("'{}' has an empty file pattern", rule));
    }
  }

  // Member and effect have no default in FaultRule, so the braces zero them; the two "known"
  // flags, not the values, tell whether the text really named one.
  FaultRule parsed{};
  bool member_known = false;
  for (const auto& entry : member_names) {
    if (entry.name == member_text) {
      parsed.member = entry.member;
      member_known = true;
    }
  }
  if (!member_known) {
    return tarvoke::unexpected(tarvoke::format(
        "'{}': unknown member '{}' (startup, AutomationSecurity, ActiveWindow, Open, ExportAsFixedFormat, "
        "Close or Quit)",
        rule, member_text));
  }

  bool effect_known = false;
  const bool is_delay = effect_text.starts_with("delay=");
  const bool is_busy = effect_text.starts_with("busy=");
  if (is_delay || is_busy) {
    const std::string_view digits = effect_text.substr(effect_text.find('=') + 1);
    std::uint64_t ms = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
    // from_chars stops at the first character that is no digit and reports overflow as an error,
    // so the end must be compared as well: "50ms" parses as 50 but stops at the "m" and is
    // refused. Zero is allowed here.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        ms > max_delay_ms) {
      return tarvoke::unexpected(tarvoke::format(
          "'{}': the {} must be a whole number of milliseconds from 0 to {}", rule,
          is_delay ? "delay" : "busy time", max_delay_ms));
    }
    // Busy shares the delay field; the effect alone tells action_for which sum the time belongs
    // to.
    parsed.effect = is_delay ? FaultEffect::delay : FaultEffect::busy;
    parsed.delay = std::chrono::milliseconds(ms);
    effect_known = true;
  }
  if (effect_text.starts_with("hold=")) {
    const std::string_view digits = effect_text.substr(effect_text.find('=') + 1);
    std::uint64_t megabytes = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), megabytes);
    // Read like the times above, except that zero is refused too.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || megabytes == 0 ||
        megabytes > max_hold_mb) {
      return tarvoke::unexpected(
          tarvoke::format("'{}': hold must be a whole number of MiB from 1 to {}", rule, max_hold_mb));
    }
    parsed.effect = FaultEffect::hold;
    parsed.megabytes = megabytes;
    effect_known = true;
  }
  if (effect_text.starts_with("crash-at=")) {
    const std::string_view digits = effect_text.substr(effect_text.find('=') + 1);
    std::uint64_t nth = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), nth);
    // Zero must stay out: call_number returns 0 for a call it did not number, and action_for
    // compares that with nth, so an nth of 0 would crash every matching call.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || nth == 0 ||
        nth > max_crash_at) {
      return tarvoke::unexpected(
          tarvoke::format("'{}': crash-at must name a call from 1 to {}", rule, max_crash_at));
    }
    parsed.effect = FaultEffect::crash_at;
    parsed.nth = nth;
    effect_known = true;
  }
  // Also runs after a numbered effect was accepted, which is harmless because no name in the table
  // contains "=".
  for (const auto& entry : effect_names) {
    if (entry.name == effect_text) {
      parsed.effect = entry.effect;
      effect_known = true;
    }
  }
  if (!effect_known) {
    return tarvoke::unexpected(tarvoke::format(
        "'{}': unknown effect '{}' (hang, crash, crash-once, crash-later, crash-at=N, fail, delay=MS, busy=MS, hold=MB, "
        "twin, empty, nofile, noobject or escape)",
        rule, effect_text));
  }

  // From here on the parts are valid singly and only their combination is checked, so a misplaced
  // effect is reported at start-up instead of being silently without effect.
  const bool export_only = parsed.effect == FaultEffect::empty || parsed.effect == FaultEffect::nofile;
  if (export_only && parsed.member != FaultMember::export_as_fixed_format) {
    return tarvoke::unexpected(
        tarvoke::format("'{}': {} applies to ExportAsFixedFormat only", rule, effect_text));
  }
  if ((parsed.effect == FaultEffect::busy || parsed.effect == FaultEffect::twin) &&
      parsed.member != FaultMember::startup) {
    return tarvoke::unexpected(tarvoke::format("'{}': {} applies to startup only", rule,
                                              parsed.effect == FaultEffect::busy ? "busy" : "twin"));
  }
  if (parsed.effect == FaultEffect::noobject && parsed.member != FaultMember::open) {
    return tarvoke::unexpected(tarvoke::format("'{}': noobject applies to Open only", rule));
  }
  if (parsed.effect == FaultEffect::hold && !concerns_a_document(parsed.member)) {
    return tarvoke::unexpected(
        tarvoke::format("'{}': hold applies to Open, ExportAsFixedFormat and Close only", rule));
  }
  if (parsed.effect == FaultEffect::escape && !concerns_a_document(parsed.member)) {
    return tarvoke::unexpected(
        tarvoke::format("'{}': escape applies to Open, ExportAsFixedFormat and Close only", rule));
  }
  if (glob && !concerns_a_document(parsed.member)) {
    return tarvoke::unexpected(tarvoke::format(
        "'{}': {} concerns no document, so it takes no file pattern", rule, member_text));
  }
  parsed.glob = std::move(glob);
  return parsed;
}

// FNV-1a: a stable name for a marker file, whatever characters the path holds.
std::uint64_t stable_hash(std::string_view text) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  // Taking the bytes as unsigned keeps those above 127 from being sign-extended, so a UTF-8 path
  // hashes alike whether or not plain char is signed. The multiplication is meant to wrap at 64
  // bits.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// True the first time it is called for `key` in `folder`, across every server process of the
// run: creating the marker with O_EXCL succeeds for exactly one of them.
bool first_time(const std::string& folder, FaultEffect effect, FaultMember member,
                const std::string& document_path) {
  // The key holds the whole path, so files of the same name in two folders are remembered apart,
  // and the effect, so a crash-once and a crash-later rule do not use up each other's marker.
  const std::string key = tarvoke::format("{}\n{}\n{}", effect == FaultEffect::crash_once ? "once" : "later",
                                          member_name(member), document_path);
  // Sixteen hex digits and the terminator fit with room to spare.
  char name[32];
  std::snprintf(name, sizeof name, "%016llx",
                static_cast<unsigned long long>(stable_hash(key)));
  const std::string marker = tarvoke::format("{}/pubserver-{}-{}", folder,
                                             effect == FaultEffect::crash_once ? "once" : "later", name);
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | open_flags, 0644);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  // EEXIST: an earlier call was the first. Any other failure (the folder vanished) counts as
  // "not the first", so a broken state folder never turns into an endless crash loop.
  return false;
}

// Which call to `member` on `document_path` this is, across every server process of the run,
// counted up to `up_to`: each call takes the first of the numbered markers it can create with
// O_EXCL. Past `up_to` (or with a state folder gone) it is a call after those, and 0 is returned.
std::uint64_t call_number(const std::string& folder, FaultMember member, const std::string& document_path,
                          std::uint64_t up_to) {
  // The limit is part of the key, so crash-at=2 and crash-at=3 on the same document count
  // separately.
  const std::string key = tarvoke::format("at {}\n{}\n{}", up_to, member_name(member), document_path);
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(stable_hash(key)));
  // With up_to 3, the first call creates marker 1; the second finds it and creates 2; the third
  // creates 3 and returns 3; a fourth finds all three and gets 0. The markers stay behind, so a
  // folder used again continues the old count.
  for (std::uint64_t call = 1; call <= up_to; ++call) {
    const std::string marker = tarvoke::format("{}/pubserver-at-{}-{}", folder, name, call);
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | open_flags, 0644);
    if (fd >= 0) {
      ::close(fd);
      return call;
    }
    // Only an existing marker means "try the next number"; other errors end the count at once.
    if (errno != EEXIST) return 0;
  }
  return 0;
}

}  // namespace

// The names also go into the marker keys, so renaming a member in the table makes earlier markers
// unrecognised. The view points at a literal and stays valid.
std::string_view member_name(FaultMember member) {
  for (const auto& entry : member_names) {
    if (entry.member == member) return entry.name;
  }
  return "?";
}

tarvoke::Expected<FaultRules, std::string> FaultRules::parse(std::string_view text,
                                                             std::optional<std::string> state_folder) {
  FaultRules result;
  bool needs_state = false;
  while (!text.empty()) {
    const auto semicolon = text.find(';');
    const std::string_view rule = trim(text.substr(0, semicolon));
    // The last rule needs its own case: npos + 1 wraps to 0, which would give back the same text
    // and loop forever.
    text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
    // Tolerates a trailing or doubled semicolon; text with no rules at all gives an empty, valid
    // set.
    if (rule.empty()) continue;
    auto parsed = parse_rule(rule);
    if (!parsed) return tarvoke::unexpected(std::move(parsed.error()));
    needs_state = needs_state || remembers_calls(parsed->effect);
    result.rules_.push_back(std::move(*parsed));
  }
  if (needs_state) {
    struct stat info {};
    if (!state_folder || state_folder->empty()) {
      return tarvoke::unexpected(std::string(
          "crash-once, crash-later and crash-at need PUBSERVER_STATE, a folder to remember calls in"));
    }
    // stat follows links, so a link to a folder is accepted. This is checked once, here; a folder
    // that disappears later is met when a marker cannot be created.
    if (::stat(state_folder->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return tarvoke::unexpected(
          tarvoke::format("PUBSERVER_STATE '{}' is not a folder", *state_folder));
    }
    // Kept only when some rule needs it, so a stray PUBSERVER_STATE is neither checked nor stored.
    result.state_folder_ = std::move(state_folder);
  }
  return result;
}

// Though const, this may create a marker file, so it must be asked once per real call: asking
// twice would count two. For "Open:delay=50;Open:delay=20;Open:crash;Open:fail" an Open gets a
// delay of 70 ms and the effect crash.
FaultAction FaultRules::action_for(FaultMember member, const std::string& document_path) const {
  FaultAction action;
  bool settled = false;  // a rule other than delay has decided this call
  const std::string_view file_name = file_name_of(document_path);
  for (const auto& rule : rules_) {
    if (rule.member != member) continue;
    if (rule.glob && !file_pattern_matches(*rule.glob, file_name)) continue;
    if (rule.effect == FaultEffect::delay) {
      action.delay += rule.delay;
      continue;
    }
    if (rule.effect == FaultEffect::busy) {
      action.busy += rule.delay;
      continue;
    }
    if (rule.effect == FaultEffect::twin) {
      action.twin = true;
      continue;
    }
    if (rule.effect == FaultEffect::hold) {
      action.hold_megabytes += rule.megabytes;
      continue;
    }
    // Skipping comes before any marker is touched, so a remembering rule that lost to an earlier
    // one does not count this call.
    if (settled) continue;
    // Set before the outcome is known: a remembering rule uses up the call even when it decides
    // not to crash. With "Open:crash-once;Open:fail" the first Open crashes and later ones proceed
    // normally, never reaching fail.
    settled = true;
    if (rule.effect == FaultEffect::crash_at) {
      if (call_number(*state_folder_, member, document_path, rule.nth) == rule.nth) action.effect = FaultEffect::crash;
      continue;
    }
    if (rule.effect == FaultEffect::crash_once || rule.effect == FaultEffect::crash_later) {
      const bool first = first_time(*state_folder_, rule.effect, member, document_path);
      // The two effects read the same answer in opposite ways: crash-once crashes when this call
      // made the marker, crash-later when the marker could not be made.
      const bool crash = rule.effect == FaultEffect::crash_once ? first : !first;
      if (crash) action.effect = FaultEffect::crash;
      continue;
    }
    action.effect = rule.effect;
  }
  return action;
}

// The limits 86400000, 4096 and 1000 are written out here, so they must be changed together with
// the constants that parse_rule enforces.
const char* const fault_syntax_help =
    "Fault injection (for tests and demonstrations):\n"
    "  PUBSERVER_FAULTS   rules separated by ';', each MEMBER:EFFECT[:GLOB]\n"
    "    MEMBER  startup, AutomationSecurity, ActiveWindow, Open, ExportAsFixedFormat, Close\n"
    "            or Quit\n"
    "    EFFECT  hang         never answer (startup: never become ready)\n"
    "            crash        die at once without answering\n"
    "            crash-once   crash the first time only\n"
    "            crash-later  crash every time but the first\n"
    "            crash-at=N   crash the Nth time only (1 to 1000)\n"
    "            fail         answer the call with an error (startup: exit before ready)\n"
    "            delay=MS     wait MS milliseconds (0 to 86400000), then go on\n"
    "            busy=MS      startup only: for MS milliseconds after the server is ready,\n"
    "                         turn every call away as busy (0x80010001)\n"
    "            hold=MB      Open, ExportAsFixedFormat and Close only: keep MB MiB more of\n"
    "                         memory (1 to 4096), written to, until the server ends, as a\n"
    "                         server whose memory grows with what it converts\n"
    "            twin         startup only: start a second, idle server process that ends\n"
    "                         with this one, as if another Publisher had started at the same\n"
    "                         moment (Windows; nothing on Linux, whose runtime knows its server)\n"
    "            empty        ExportAsFixedFormat only: write a 0-byte file, answer success\n"
    "            nofile       ExportAsFixedFormat only: write nothing, answer success\n"
    "            noobject     Open only: answer success without a document object\n"
    "            escape       Open, ExportAsFixedFormat and Close only: attempt what the\n"
    "                         server's confinement refuses (run a program, open a socket,\n"
    "                         trace, mount, change credentials, make a FIFO or a link beside\n"
    "                         the document...) and answer with an error that tells, for\n"
    "                         each, whether it was denied\n"
    "    GLOB    a shell pattern matched against the document's file name (not its folder);\n"
    "            only for Open, ExportAsFixedFormat and Close. Without it a rule matches\n"
    "            every document.\n"
    "  Every matching delay is waited, every matching busy time and hold added up and a\n"
    "  matching twin started; then the first matching other rule applies.\n"
    "  crash-once, crash-later and crash-at count per member and document file, and for startup per\n"
    "  run; they remember earlier calls in the folder PUBSERVER_STATE, which must exist.\n"
    "  A rule that cannot be read stops the server at start-up with a message.\n";

}  // namespace pubserver
