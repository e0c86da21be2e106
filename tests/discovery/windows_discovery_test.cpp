// Discovery on the Windows build's own file system (run under Wine on Linux). Links cannot be
// made there; the path rules, enumeration and identity keys can.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "discovery/discovery.h"

namespace tarvoke {
namespace {

class WindowsTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the test, so that tests run side by side never share a tree.
    root_ = std::filesystem::temp_directory_path() /
            (std::string("tarvoke-discovery-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / L"sub");
    std::filesystem::create_directories(root_ / L"empty");
    for (const wchar_t* name : {L"a.pub", L"notes.txt", L"sub\\B.PUB", L"empty\\readme.txt"}) {
      std::ofstream(root_ / name) << "x";
    }
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::wstring path(const std::wstring& relative) const { return (root_ / relative).wstring(); }

  std::filesystem::path root_;
};

TEST_F(WindowsTree, WalksFoldersAndRejectsWhatItCannotTake) {
  const std::wstring root = root_.wstring();
  InputList list = discover_inputs({root, path(L"notes.txt"), path(L"missing.pub"), path(L"empty")});

  ASSERT_EQ(list.files.size(), 2u);
  EXPECT_NE(std::find(list.files.begin(), list.files.end(), path(L"a.pub")), list.files.end());
  EXPECT_NE(std::find(list.files.begin(), list.files.end(), path(L"sub\\B.PUB")), list.files.end());
  ASSERT_EQ(list.rejected.size(), 2u);
  EXPECT_EQ(list.rejected[0].path, path(L"notes.txt"));
  EXPECT_EQ(list.rejected[0].reason, "not a .pub file");
  EXPECT_EQ(list.rejected[1].path, path(L"missing.pub"));
  EXPECT_TRUE(list.rejected[1].reason.starts_with("cannot access: ")) << list.rejected[1].reason;
  EXPECT_TRUE(list.rejected[1].reason.ends_with("(os error 2)")) << list.rejected[1].reason;
}

TEST_F(WindowsTree, OneFileNamedInAnotherCaseAndWithForwardSlashesIsListedOnce) {
  InputList list = discover_inputs({path(L"a.pub"), path(L"A.PUB"), root_.generic_wstring() + L"/a.pub"});
  ASSERT_EQ(list.files.size(), 3u);
  dedupe_files(list.files);
  EXPECT_EQ(list.files, std::vector<std::wstring>{path(L"a.pub")});
}

}  // namespace
}  // namespace tarvoke
