#include "driver/run_config.h"

#include <cstdlib>
#include <string>

#include <utility>

#include <gtest/gtest.h>

#include "support/capturing_sink.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvoke {
namespace {

// Sets or unsets the two variables for one test and restores the environment afterwards;
// collects what the run configuration prints.
class Environment : public testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    set("TARVOKE_WORKERS", nullptr);
    set("TARVOKE_TIMEOUT_SECS", nullptr);
    set("TARVOKE_KEEP_GOING", nullptr);
    set("TARVOKE_SERVER_MEMORY_MB", nullptr);
  }
  static void set(const char* name, const char* value) {
#ifdef _WIN32
    // An empty value removes a variable there; a set but empty one is made through the API
    // the program reads with.
    SetEnvironmentVariableA(name, value);
#else
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
#endif
  }

  testing_support::CapturingSink printed_;
};

TEST(ParseUnsignedDecimal, AcceptsOnlyAnOptionalPlusAndDigits) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"3", 3},
      {"+3", 3},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-3", std::nullopt},
      {"++3", std::nullopt},
      {" 3", std::nullopt},
      {"3 ", std::nullopt},
      {"3a", std::nullopt},
      {"0x10", std::nullopt},
      {"\xEF\xBF\xBD", std::nullopt},  // what a value that is not well formed arrives as
      {"1e3", std::nullopt},
      {"3.0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_unsigned_decimal(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(Environment, WorkerCountFromTheVariable) {
  // 20 files on a machine with 8 processors: the default is 4.
  struct Case {
    const char* value;  // nullptr: not set
    std::uint64_t workers;
  };
  const Case cases[] = {
      {nullptr, 4}, {"", 4},   {"0", 1},   {"3", 3},
      {"+3", 3},    {"-3", 4}, {" 3", 4},  {"3 ", 4},
      {"100", 16},  {"18446744073709551615", 16}, {"18446744073709551616", 4},
  };
  for (const Case& c : cases) {
    set("TARVOKE_WORKERS", c.value);
    EXPECT_EQ(load_run_config(20, 8).workers, c.workers) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(load_run_config(10, 8).workers, std::min<std::uint64_t>(c.workers, 10));
    // Never more workers than files.
    EXPECT_EQ(load_run_config(2, 8).workers, std::min<std::uint64_t>(c.workers, 2));
  }
}

TEST_F(Environment, DefaultWorkerCountFollowsTheProcessors) {
  struct Case {
    std::uint64_t processors;
    std::uint64_t workers;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 4}, Case{64, 4}}) {
    EXPECT_EQ(load_run_config(100, c.processors).workers, c.workers) << c.processors;
  }
}

TEST_F(Environment, TimeoutIsBroughtIntoRange) {
  struct Case {
    const char* value;
    std::uint64_t timeout;
  };
  const Case cases[] = {
      {nullptr, 120}, {"0", 5}, {"4", 5}, {"5", 5}, {"6", 6}, {"86400", 86400}, {"86401", 86400},
      {"18446744073709551616", 120},  // overflow falls back to the default, not the maximum
      {"soon", 120},
  };
  for (const Case& c : cases) {
    set("TARVOKE_TIMEOUT_SECS", c.value);
    EXPECT_EQ(load_run_config(1, 2).timeout_secs, c.timeout) << (c.value ? c.value : "(unset)");
  }
}

TEST_F(Environment, AValueThatCannotBeReadIsNamedInOneWarningWithTheValueUsed) {
  // 20 files on a machine with 8 processors unless a case says otherwise.
  struct Case {
    const char* name;
    const char* value;
    std::uint64_t files;
    std::string warning;  // empty: nothing printed
  };
  const Case cases[] = {
      {"TARVOKE_WORKERS", "-1", 20, "warning: TARVOKE_WORKERS=\"-1\" cannot be read as a number; using 4\n"},
      {"TARVOKE_WORKERS", "1e3", 20, "warning: TARVOKE_WORKERS=\"1e3\" cannot be read as a number; using 4\n"},
      {"TARVOKE_WORKERS", " 4", 20, "warning: TARVOKE_WORKERS=\" 4\" cannot be read as a number; using 4\n"},
      // The value used is the one the run gets, after the cap at the number of files.
      {"TARVOKE_WORKERS", "1e3", 2, "warning: TARVOKE_WORKERS=\"1e3\" cannot be read as a number; using 2\n"},
      {"TARVOKE_WORKERS", "18446744073709551616", 20,
       "warning: TARVOKE_WORKERS=\"18446744073709551616\" cannot be read as a number; using 4\n"},
      // A line break in the value cannot split the warning into two lines.
      {"TARVOKE_WORKERS", "4\nOK   x.pdf", 20,
       "warning: TARVOKE_WORKERS=\"4\xEF\xBF\xBDOK   x.pdf\" cannot be read as a number; using 4\n"},
      {"TARVOKE_TIMEOUT_SECS", "5s", 20, "warning: TARVOKE_TIMEOUT_SECS=\"5s\" cannot be read as a number; using 120\n"},
      {"TARVOKE_TIMEOUT_SECS", "-5", 20, "warning: TARVOKE_TIMEOUT_SECS=\"-5\" cannot be read as a number; using 120\n"},
      {"TARVOKE_KEEP_GOING", "yes", 20, "warning: TARVOKE_KEEP_GOING=\"yes\" cannot be read as a number; using 0\n"},
      {"TARVOKE_SERVER_MEMORY_MB", "1G", 20,
       "warning: TARVOKE_SERVER_MEMORY_MB=\"1G\" cannot be read as a number; using 256\n"},
      // Numbers out of range are brought into it without a word, and an empty value is no setting.
      {"TARVOKE_WORKERS", "", 20, ""},
      {"TARVOKE_WORKERS", "0", 20, ""},
      {"TARVOKE_WORKERS", "+3", 20, ""},
      {"TARVOKE_WORKERS", "100", 20, ""},
      {"TARVOKE_TIMEOUT_SECS", "", 20, ""},
      {"TARVOKE_TIMEOUT_SECS", "1", 20, ""},
      {"TARVOKE_TIMEOUT_SECS", "999999", 20, ""},
  };
  for (const Case& c : cases) {
    clear();
    set(c.name, c.value);
    const std::string before = printed_.err();
    load_run_config(c.files, 8);
    EXPECT_EQ(printed_.err().substr(before.size()), c.warning) << c.name << "=" << c.value;
  }
  EXPECT_EQ(printed_.out(), "");
}

TEST_F(Environment, KeepGoingIsOffUnlessANonZeroNumberTurnsItOn) {
  const std::pair<const char*, bool> cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true},
                                                {"2", true},      {"on", false}};
  for (const auto& [value, on] : cases) {
    set("TARVOKE_KEEP_GOING", value);
    EXPECT_EQ(load_run_config(3, 8).keep_going, on) << (value ? value : "(unset)");
  }
}

TEST_F(Environment, TheServersMemoryBoundIs256MiBUnlessSetAnd0LiftsIt) {
  const std::pair<const char*, std::uint64_t> cases[] = {
      {nullptr, 256}, {"", 256}, {"0", 0}, {"1024", 1024}, {"lots", 256}};
  for (const auto& [value, bound] : cases) {
    set("TARVOKE_SERVER_MEMORY_MB", value);
    EXPECT_EQ(load_run_config(3, 8).server_memory_mb, bound) << (value ? value : "(unset)");
  }
}

}  // namespace
}  // namespace tarvoke
