// The shell patterns of fault rules, one matcher on both systems. Built for Linux, where each
// case is checked against the C library's fnmatch as well, and for Windows.

#include "pubserver/server/file_pattern.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fnmatch.h>
#endif

#include <string>

#include "pubserver/server/fault_rules.h"

namespace {

TEST(FilePattern, ReadsPatternsAsFnmatchDoes) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.pub", "report.pub", true},         {"*.pub", "report.pdf", false},
      {"a?c.pub", "abc.pub", true},          {"a?c.pub", "ac.pub", false},
      {"[ab]*", "brochure.pub", true},       {"[!ab]*", "brochure.pub", false},
      {"[^ab]*", "catalogue.pub", true},     {"[]a]x", "]x", true},
      {"[a-c]x", "bx", true},                {"[a-c]x", "dx", false},
      {"[a-]x", "-x", true},                 {"[\\]]x", "]x", true},
      {"*hang*", "will-hang-now.pub", true}, {"*a*b*c", "xaxbxbxc", true},
      {"*a*b*c", "xaxbxbx", false},          {"\\*.pub", "*.pub", true},
      {"\\*.pub", "a.pub", false},           {"exact.pub", "exact.pub", true},
      {"exact.pub", "exact.pub2", false},    {"", "", true},
      {"", "a", false},                      {"*", "", true},
      {"[x", "[x", true},                    {"[x", "x", false},
      {"caf\xC3\xA9.pub", "caf\xC3\xA9.pub", true},
      {"trailing\\", "trailing\\", false}, {"trailing\\", "trailing", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pubserver::file_pattern_matches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
#ifndef _WIN32
    EXPECT_EQ(::fnmatch(c.pattern, c.name, 0) == 0, c.matches) << "fnmatch: " << c.pattern << " / " << c.name;
#endif
  }
}

TEST(FilePattern, AHostilePatternTakesNoExponentialTime) {
  const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
  const std::string name(4000, 'a');
  EXPECT_FALSE(pubserver::file_pattern_matches(pattern, name));
}

// A rule's pattern is matched against the document's file name, never its folders, with the
// separators of the system the server runs on.
TEST(FilePattern, FaultRulesMatchTheFileNameOnly) {
  const auto rules = pubserver::FaultRules::parse("Open:fail:b*.pub;Close:fail:*docs*", std::nullopt);
  ASSERT_TRUE(rules) << rules.error();
#ifdef _WIN32
  const char* const in_folder = "C:\\docs\\brochure.pub";
  const char* const in_other_form = "C:/docs/brochure.pub";
#else
  const char* const in_folder = "/docs/brochure.pub";
  const char* const in_other_form = "/srv/docs/brochure.pub";
#endif
  for (const char* path : {in_folder, in_other_form}) {
    EXPECT_EQ(rules->action_for(pubserver::FaultMember::open, path).effect, pubserver::FaultEffect::fail) << path;
    EXPECT_FALSE(rules->action_for(pubserver::FaultMember::close, path).effect) << path;
  }
}

}  // namespace
