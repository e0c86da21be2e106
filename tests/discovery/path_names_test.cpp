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

TEST(EntryNameOrder, PosixComparesUnsignedBytesAndWindowsFoldsAsciiLettersAsNtfsDoes) {
  // Each list is in the order expected; every pair is checked both ways.
  const std::vector<std::vector<std::string>> posix = {
      {"B.pub", "a.pub"},                        // upper case first, as the bytes say
      {"a.pub", "a.pub.pub", "ab.pub"},          // a prefix first
      {"z.pub", "\xC3\xA9.pub", "\xE9.pub"},      // bytes above 0x7F after ASCII, not before
      {"a-b.pub", "a.pub", "a_b.pub", "ab.pub"},  // '-' 0x2D, '.' 0x2E, '_' 0x5F, 'b' 0x62
  };
  for (const auto& order : posix) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      EXPECT_FALSE(posix_entry_name_before(order[i], order[i])) << order[i];
      for (std::size_t j = i + 1; j < order.size(); ++j) {
        EXPECT_TRUE(posix_entry_name_before(order[i], order[j])) << order[i] << " < " << order[j];
        EXPECT_FALSE(posix_entry_name_before(order[j], order[i])) << order[j] << " > " << order[i];
      }
    }
  }
  const std::vector<std::vector<std::wstring>> windows = {
      {L"a.pub", L"B.pub", L"c.pub"},  // letters of either case in alphabet order
      {L"B.pub", L"b.pub"},            // the same but for case: by the units, upper case first
      {L"Z.pub", L"_.pub"},            // '_' 0x5F after the upper-case letters, as on NTFS
      {L"z.pub", L"\u00E9.pub", L"\uFF21.pub"},  // units above 0x7F after ASCII, unfolded
  };
  for (const auto& order : windows) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      EXPECT_FALSE(windows_entry_name_before(order[i], order[i]));
      for (std::size_t j = i + 1; j < order.size(); ++j) {
        EXPECT_TRUE(windows_entry_name_before(order[i], order[j])) << i << " < " << j;
        EXPECT_FALSE(windows_entry_name_before(order[j], order[i])) << j << " > " << i;
      }
    }
  }
}

TEST(PosixJoin, PutsOneSlashBetweenUnlessTheFolderEndsInOne) {
  EXPECT_EQ(posix_join("dir", "a.pub"), "dir/a.pub");
  EXPECT_EQ(posix_join("dir/", "a.pub"), "dir/a.pub");
  EXPECT_EQ(posix_join("/", "a.pub"), "/a.pub");
  EXPECT_EQ(posix_join("dir\\", "a.pub"), "dir\\/a.pub");
}

}  // namespace
}  // namespace tarvoke
