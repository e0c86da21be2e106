// The fault-injection syntax, its matching, and the memory of crash-once and crash-later.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pubserver/server/fault_rules.h"
#include "pubserver/server/memory_limit.h"
#include "support/scratch_folder.h"

namespace {

using pubserver::FaultEffect;
using pubserver::FaultMember;
using pubserver::FaultRules;

// Reads one rule list that uses members with and without a pattern and an effect with a number,
// then looks at single rules by their position in the text.
TEST(FaultRules, ReadsEveryMemberAndEffect) {
  const auto rules = FaultRules::parse(
      "startup:delay=250; AutomationSecurity:fail;Open:noobject:*.pub;"
      "ExportAsFixedFormat:empty:a*;ExportAsFixedFormat:nofile;Close:hang;Quit:crash;;Close:escape:*.pub",
      std::nullopt);
  ASSERT_TRUE(rules) << rules.error();
  // Nine pieces stand between the semicolons, but the one in ";;" is empty and makes no rule. The
  // space after the first semicolon is skipped as well.
  ASSERT_EQ(rules->rules().size(), 8u);
  EXPECT_EQ(rules->rules()[7].effect, FaultEffect::escape);
  EXPECT_EQ(rules->rules()[0].member, FaultMember::startup);
  EXPECT_EQ(rules->rules()[0].effect, FaultEffect::delay);
  EXPECT_EQ(rules->rules()[0].delay.count(), 250);
  EXPECT_EQ(rules->rules()[2].glob, "*.pub");
  EXPECT_EQ(rules->rules()[6].effect, FaultEffect::crash);
}

TEST(FaultRules, RefusesWhatItCannotRead) {
  // Each entry breaks one rule of the syntax, so that a parser grown too lenient fails on a
  // single, named text.
  const char* unreadable[] = {
      "Open",                      // no effect
      "open:fail",                 // members are case-sensitive
      "Print:fail",                // unknown member
      "Open:explode",              // unknown effect
      "Open:delay=",               // delay without a number
      "Open:delay=-5",             // negative
      "Open:delay=12ms",           // unit
      "Open:delay=86400001",       // beyond a day
      "Open:fail:",                // empty pattern
      "Open:empty",                // export-only effect
      "Close:noobject",            // Open-only effect
      "Quit:fail:*.pub",           // Quit concerns no document
      "startup:crash:x",           // neither does startup
      "Open:fail;Close:wobble",    // one bad rule among good ones
      "Open:busy=100",             // busy is for startup only
      "startup:busy=",             // busy without a number
      "startup:busy=86400001",     // beyond a day
      "Open:twin",                 // twin is for startup only
      "ActiveWindow:fail:*.pub",   // ActiveWindow concerns no document
      "startup:escape",            // escape attempts are made beside a document
      "Quit:escape",
  };
  for (const char* text : unreadable) {
    const auto rules = FaultRules::parse(text, std::nullopt);
    EXPECT_FALSE(rules) << text;
    if (!rules) {
      // A refusal has to carry a message, because that is all the person who wrote the rules gets
      // to see.
      EXPECT_FALSE(rules.error().empty());
    }
  }
}

// The five startup rules merge into one action: busy is 3000 + 500 = 3500, delay is 20, twin is
// set, and hang is the effect. Busy, delay and twin do not take the place of the effect, so hang
// applies although it comes last.
TEST(FaultRules, StartupBusyTimesAndTwinsAddUpBesideItsOtherEffect) {
  const auto rules = FaultRules::parse(
      "startup:busy=3000;startup:delay=20;startup:twin;startup:busy=500;startup:hang;ActiveWindow:fail",
      std::nullopt);
  ASSERT_TRUE(rules) << rules.error();
  const auto startup = rules->action_for(FaultMember::startup, {});
  EXPECT_EQ(startup.busy.count(), 3500);
  EXPECT_EQ(startup.delay.count(), 20);
  EXPECT_TRUE(startup.twin);
  EXPECT_EQ(startup.effect, FaultEffect::hang);
  EXPECT_EQ(rules->action_for(FaultMember::active_window, {}).effect, FaultEffect::fail);
  // Without such rules the fields hold zero and false, so a caller can read them without asking
  // whether a rule was given.
  const auto none = FaultRules::parse("startup:delay=20", std::nullopt);
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(none->action_for(FaultMember::startup, {}).busy.count(), 0);
  EXPECT_FALSE(none->action_for(FaultMember::startup, {}).twin);
}

// For bad1.pub all four rules match: the delays make 10 + 5 = 15, and fail stands before hang. The
// second delay comes after fail and still counts, so matching does not stop at the first effect.
TEST(FaultRules, PatternMatchesTheFileNameOnlyAndDelaysAddUp) {
  const auto rules = FaultRules::parse(
      "Open:delay=10;Open:fail:bad*.pub;Open:delay=5:*.pub;Open:hang", std::nullopt);
  ASSERT_TRUE(rules);
  const auto bad = rules->action_for(FaultMember::open, "/srv/bad-folder/bad1.pub");
  EXPECT_EQ(bad.delay.count(), 15);
  EXPECT_EQ(bad.effect, FaultEffect::fail) << "the first matching rule wins";

  // The folder begins with "bad" but the file does not. Were the whole path searched for the
  // pattern, this call would get fail instead of hang.
  const auto good = rules->action_for(FaultMember::open, "/srv/bad-folder/good.pub");
  EXPECT_EQ(good.delay.count(), 15);
  EXPECT_EQ(good.effect, FaultEffect::hang) << "the folder's name must not match";

  const auto other = rules->action_for(FaultMember::close, "/srv/bad1.pub");
  EXPECT_EQ(other.delay.count(), 0);
  EXPECT_FALSE(other.effect);
}

// Two rule sets parsed from the same text share one state folder, as two server processes would.
// What one has counted the other sees, so the order of the calls below matters.
TEST(FaultRules, CrashOnceAndCrashLaterCountPerFileAcrossServers) {
  tarvoke::testing_support::ScratchFolder state;
  const auto text = "Open:crash-once:a.pub;Open:crash-later:b.pub;startup:crash-once";
  const auto first_server = FaultRules::parse(text, state.path().string());
  const auto second_server = FaultRules::parse(text, state.path().string());
  ASSERT_TRUE(first_server && second_server);

  // Asking for the action is what uses up the one crash: after this call neither server crashes on
  // /x/a.pub again.
  EXPECT_EQ(first_server->action_for(FaultMember::open, "/x/a.pub").effect, FaultEffect::crash);
  EXPECT_FALSE(second_server->action_for(FaultMember::open, "/x/a.pub").effect);
  EXPECT_FALSE(first_server->action_for(FaultMember::open, "/x/a.pub").effect);
  // The pattern looks at the file name, but the count belongs to the full path, so /y/a.pub still
  // has its crash to come.
  EXPECT_EQ(second_server->action_for(FaultMember::open, "/y/a.pub").effect, FaultEffect::crash)
      << "another file of the same name is another file";

  // With crash-later the first call for a file passes and the following ones crash, whichever
  // server asks.
  EXPECT_FALSE(first_server->action_for(FaultMember::open, "/x/b.pub").effect);
  EXPECT_EQ(second_server->action_for(FaultMember::open, "/x/b.pub").effect, FaultEffect::crash);
  EXPECT_EQ(first_server->action_for(FaultMember::open, "/x/b.pub").effect, FaultEffect::crash);

  // Startup has no document, so its count is kept for the member alone.
  EXPECT_EQ(first_server->action_for(FaultMember::startup, "").effect, FaultEffect::crash);
  EXPECT_FALSE(second_server->action_for(FaultMember::startup, "").effect);
}

// The rule names one call by its number, counted over both servers: earlier calls pass, that one
// crashes, and later ones pass again.
TEST(FaultRules, CrashAtCrashesTheNthCallOnlyAcrossServers) {
  tarvoke::testing_support::ScratchFolder state;
  const auto text = "startup:crash-at=2;Open:crash-at=3:a.pub";
  const auto first_server = FaultRules::parse(text, state.path().string());
  const auto second_server = FaultRules::parse(text, state.path().string());
  ASSERT_TRUE(first_server && second_server);
  // Every use of this helper counts as a call of the member, so adding, dropping or moving a check
  // below shifts the numbers of those after it.
  const auto crashes = [](const auto& rules, FaultMember member, const std::string& path) {
    return rules->action_for(member, path).effect == FaultEffect::crash;
  };
  EXPECT_FALSE(crashes(first_server, FaultMember::startup, ""));
  EXPECT_TRUE(crashes(second_server, FaultMember::startup, "")) << "the second start of the run";
  EXPECT_FALSE(crashes(first_server, FaultMember::startup, ""));
  EXPECT_FALSE(crashes(second_server, FaultMember::startup, ""));

  // For /x/a.pub the calls are the first, second, third and fourth in turn, and the third crashes.
  // The call for /y/a.pub between them is the first of its own count and does not move the other
  // one.
  EXPECT_FALSE(crashes(first_server, FaultMember::open, "/x/a.pub"));
  EXPECT_FALSE(crashes(first_server, FaultMember::open, "/y/a.pub")) << "another file is counted apart";
  EXPECT_FALSE(crashes(second_server, FaultMember::open, "/x/a.pub"));
  EXPECT_TRUE(crashes(first_server, FaultMember::open, "/x/a.pub"));
  EXPECT_FALSE(crashes(second_server, FaultMember::open, "/x/a.pub"));

  for (const char* bad : {"startup:crash-at=0", "startup:crash-at=", "startup:crash-at=1001", "startup:crash-at=2x"}) {
    EXPECT_FALSE(FaultRules::parse(bad, state.path().string())) << bad;
  }
  // The text itself is well formed; it is refused because there is no state folder to keep the
  // count in.
  EXPECT_FALSE(FaultRules::parse("startup:crash-at=2", std::nullopt)) << "it remembers its calls";
}

// For a.pub both holds match and give 64 + 32 = 96, while b.pub gets 64 from the rule without a
// pattern. Holds behave like delays here: they add up and leave the effect to another rule.
TEST(FaultRules, HoldsAddUpForTheDocumentsTheyMatch) {
  const auto rules = FaultRules::parse("Open:hold=64;Open:hold=32:a.pub;Open:fail:a.pub", std::nullopt);
  ASSERT_TRUE(rules);
  const auto a = rules->action_for(FaultMember::open, "/x/a.pub");
  EXPECT_EQ(a.hold_megabytes, 96u);
  EXPECT_EQ(a.effect, FaultEffect::fail) << "a hold settles nothing";
  EXPECT_EQ(rules->action_for(FaultMember::open, "/x/b.pub").hold_megabytes, 64u);
  EXPECT_EQ(rules->action_for(FaultMember::close, "/x/a.pub").hold_megabytes, 0u);
  // Zero, a missing number, 4097 and a unit are refused as amounts; the last two texts are refused
  // for their member.
  for (const char* bad : {"Open:hold=0", "Open:hold=", "Open:hold=4097", "Open:hold=1M", "startup:hold=8", "Quit:hold=8"}) {
    EXPECT_FALSE(FaultRules::parse(bad, std::nullopt)) << bad;
  }
}

TEST(FaultRules, CrashMemoryNeedsAnExistingStateFolder) {
  EXPECT_FALSE(FaultRules::parse("Open:crash-once", std::nullopt));
  // An empty folder name is no better than none, and the next line shows that a missing folder is
  // refused at parsing, before any call could rely on it.
  EXPECT_FALSE(FaultRules::parse("Open:crash-later", std::string()));
  EXPECT_FALSE(FaultRules::parse("Open:crash-once", std::string("/nonexistent/state")));
  EXPECT_TRUE(FaultRules::parse("Open:crash", std::nullopt)) << "plain crash needs no memory";
}

TEST(MemoryLimit, SettingIsAWholeNumberOfMegabytes) {
  // An absent setting gives the default, whereas an empty one is refused below.
  EXPECT_EQ(pubserver::memory_limit_from(std::nullopt).value(), pubserver::default_memory_limit_mb);
  EXPECT_EQ(pubserver::memory_limit_from("0").value(), 0u);
  EXPECT_EQ(pubserver::memory_limit_from("512").value(), 512u);
  // The last text is too large for 64 bits and has to be refused, not wrapped or cut to the
  // largest value.
  for (const char* bad : {"", "-1", "2G", " 5", "99999999999999999999"}) {
    EXPECT_FALSE(pubserver::memory_limit_from(std::string_view(bad))) << bad;
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// RLIMIT_AS as a child left it after starting from `soft`/`hard` and capping itself at
// `megabytes`; the test process's own limits stay as they are.
rlimit limits_after_cap(rlim_t soft, rlim_t hard, std::uint64_t megabytes) {
  int pipe_ends[2];
  // Zero limits match no row of the table below, so a failed pipe shows up as a failed test.
  if (::pipe(pipe_ends) != 0) return {};
  // A process without privileges cannot raise its hard limit again after lowering it, so each case
  // spends a child of its own.
  const pid_t child = ::fork();
  // The child leaves through _exit on each path, so it never returns into the test runner or
  // flushes output buffers copied from the parent.
  if (child == 0) {
    const rlimit start{soft, hard};
    rlimit after{};
    // The order matters: the starting limits are set first, the cap is applied on top of them, and
    // only then is the outcome read back.
    if (::setrlimit(RLIMIT_AS, &start) != 0 || !pubserver::apply_memory_limit(megabytes) ||
        ::getrlimit(RLIMIT_AS, &after) != 0) {
      ::_exit(1);
    }
    ::_exit(::write(pipe_ends[1], &after, sizeof after) == sizeof after ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  rlimit after{};
  // The parent has closed its own write end, so a child that fails before writing gives end of
  // file here instead of a read that waits forever. The structure fits in the pipe's buffer, so
  // the child does not block either.
  const bool read_whole = ::read(pipe_ends[0], &after, sizeof after) == sizeof after;
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The bytes alone are not enough: the child also has to have left normally with status 0.
  EXPECT_TRUE(read_whole && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return after;
}

// A soft limit alone is one the process can raise again itself: the hard one goes down too,
// and neither is ever raised above what was set before.
TEST(MemoryLimit, CapsTheHardLimitTooAndNeverRaisesEither) {
  // Each limit becomes the smaller of its old value and the cap. With soft 256 MiB, hard unlimited
  // and a cap of 512, soft stays at 256 and hard drops to 512. A cap of 0 means none and leaves
  // both unlimited.
  constexpr rlim_t mib = 1024 * 1024;
  constexpr rlim_t unlimited = RLIM_INFINITY;
  const struct {
    const char* what;
    rlim_t soft, hard;
    std::uint64_t megabytes;
    rlim_t soft_after, hard_after;
  } cases[] = {
      {"no limit before", unlimited, unlimited, 512, 512 * mib, 512 * mib},
      {"a lower soft limit", 256 * mib, unlimited, 512, 256 * mib, 512 * mib},
      {"higher limits", 1024 * mib, 1024 * mib, 512, 512 * mib, 512 * mib},
      {"lower limits", 256 * mib, 300 * mib, 512, 256 * mib, 300 * mib},
      {"no cap asked", unlimited, unlimited, 0, unlimited, unlimited},
  };
  rlimit own{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &own), 0);
  // A child inherits this hard limit and could not start from the unlimited rows, so those cases
  // would fail for reasons outside the code under test.
  if (own.rlim_max != unlimited) GTEST_SKIP() << "the tests run under a hard address-space limit";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const rlimit after = limits_after_cap(c.soft, c.hard, c.megabytes);
    EXPECT_EQ(after.rlim_cur, c.soft_after);
    EXPECT_EQ(after.rlim_max, c.hard_after);
  }
}
#endif

}  // namespace
