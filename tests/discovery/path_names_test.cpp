#include "discovery/path_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvoke {
namespace {

TEST(PubExtension, IsExactlyPubInAnyAsciiCaseAfterALastDotThatDoesNotStartTheName) {
  struct Case {
    std::string name;
    bool pub;
  };
  const std::vector<Case> cases = {
      {"a.pub", true},     {"Report.PUB", true},  {"a.Pub", true},   {"a..pub", true},
      {".hidden.pub", true}, {".pub", false},     {"a.pub.bak", false}, {"a.pubx", false},
      {"a.pu", false},     {"a.pub.", false},     {"pub", false},    {"", false},
      {"a.p\xD5" "b", false},  // only A to Z are folded: 0xD5 is 'U' with the high bit set
  };
  for (const auto& c : cases) EXPECT_EQ(has_pub_extension(std::string_view(c.name)), c.pub) << c.name;
}

TEST(PubPath, PosixReadsTheLastComponentWithSlashAlone) {
  struct Case {
    std::string path;
    bool pub;
  };
  const std::vector<Case> cases = {
      {"x.pub", true},        {"dir/x.pub", true},    {"/abs/x.PUB", true}, {"x.pub/", true},
      {"x.pub//./", true},    {"dir\\x.pub", true},   {"x.pub/..", false},  {"..", false},
      {".", false},           {"/", false},           {"", false},          {"dir/.pub", false},
      {"x.pub\\", false},  // a backslash is part of a POSIX name
  };
  for (const auto& c : cases) EXPECT_EQ(is_posix_pub_path(c.path), c.pub) << c.path;
}

TEST(PubPath, WindowsReadsBothSeparatorsAndKnowsADriveAlone) {
  struct Case {
    std::wstring path;
    bool pub;
  };
  const std::vector<Case> cases = {
      {L"C:\\docs\\x.pub", true}, {L"docs/x.PUB", true}, {L"docs\\x.pub\\", true}, {L"C:x.pub", true},
      {L"x.pub\\..", false},      {L"C:", false},        {L"C:\\", false},         {L"docs\\x.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_windows_pub_path(c.path), c.pub) << c.path;
}

TEST(PosixJoin, PutsOneSlashBetweenUnlessTheFolderEndsInOne) {
  EXPECT_EQ(posix_join("dir", "a.pub"), "dir/a.pub");
  EXPECT_EQ(posix_join("dir/", "a.pub"), "dir/a.pub");
  EXPECT_EQ(posix_join("/", "a.pub"), "/a.pub");
  EXPECT_EQ(posix_join("dir\\", "a.pub"), "dir\\/a.pub");
}

}  // namespace
}  // namespace tarvoke
