// The folders a run's servers are granted: worked out from real operands, through discovery and
// the job plan, in a scratch tree with links leading out of the operand folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "driver/job_plan.h"
#include "driver/server_folders.h"
#include "support/scratch_folder.h"

namespace tarvoke {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;
using testing_support::write_file;

TEST(ServerFolders, OutermostFoldersKeepsEachTopFolderOnce) {
  const struct {
    std::vector<std::string> folders;
    std::vector<std::string> kept;
  } cases[] = {
      {{"/a/b", "/a", "/a/b/c"}, {"/a"}},
      {{"/a", "/a"}, {"/a"}},
      // A shared prefix is not a folder above.
      {{"/a/b", "/a/bc", "/a/b-c"}, {"/a/b", "/a/bc", "/a/b-c"}},
      {{"/x/y", "/a", "/x"}, {"/a", "/x"}},
      {{"/a/b", "/"}, {"/"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outermost_folders(c.folders), c.kept) << ::testing::PrintToString(c.folders);
  }
}

// A tree of documents: an operand folder with a sub-folder, a link in it to a document in a
// folder beside it, a loose document, and an output folder reached through a link.
class ServerFoldersOfRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"docs/sub", "elsewhere/deeper", "loose", "out-real", "empty"}) {
      fs::create_directories(scratch_.path() / folder);
    }
    for (const char* file : {"docs/a.pub", "docs/sub/b.pub", "elsewhere/deeper/c.pub", "loose/d.pub"}) {
      write_file(scratch_.path() / file, "not read");
    }
    fs::create_symlink("../elsewhere/deeper/c.pub", scratch_.path() / "docs/c.pub");
    fs::create_symlink("out-real", scratch_.path() / "out");
    fs::create_symlink("docs", scratch_.path() / "docs-link");
  }

  // The run's folders, relative to the scratch folder, as sets.
  std::pair<std::set<std::string>, std::set<std::string>> folders_of(const std::vector<std::string>& operands,
                                                                     const char* output) {
    std::vector<platform::NativeString> absolute;
    for (const auto& operand : operands) absolute.push_back(scratch_.file(operand));
    InputList inputs = discover_inputs(absolute);
    dedupe_inputs(inputs);
    ArchiveSettings settings;
    if (output != nullptr) settings.output_folder = scratch_.file(output);
    const auto folders = server_folders(plan_jobs(inputs, settings), settings.output_folder, platform::system_disk());
    return {relative(folders.read), relative(folders.write)};
  }

  std::set<std::string> relative(const std::vector<platform::NativeString>& folders) const {
    const std::string root = fs::canonical(scratch_.path()).string();
    std::set<std::string> names;
    for (const auto& folder : folders) {
      names.insert(folder.starts_with(root + "/") ? folder.substr(root.size() + 1) : folder);
    }
    // Each once, in whatever order: a set would hide a folder given twice.
    EXPECT_EQ(names.size(), folders.size());
    return names;
  }

  ScratchFolder scratch_;
};

TEST_F(ServerFoldersOfRun, ReadsWhereEachSourceReallyIsAndWritesWhereItsPdfGoes) {
  using Names = std::set<std::string>;
  const struct {
    const char* what;
    std::vector<std::string> operands;
    const char* output;
    Names read;
    Names write;
  } cases[] = {
      {"a folder: its sub-folder within it, the linked document where it really is",
       {"docs"}, nullptr, {"docs", "elsewhere/deeper"}, {"docs"}},
      {"a folder given twice, once through a link, and a folder within it",
       {"docs/sub", "docs", "docs-link"}, nullptr, {"docs", "elsewhere/deeper"}, {"docs"}},
      {"a loose document and the linked one named directly",
       {"loose/d.pub", "docs/c.pub"}, nullptr, {"loose", "elsewhere/deeper"}, {"loose", "docs"}},
      {"an output folder, through its link: every PDF goes beneath its real folder",
       {"docs", "loose/d.pub"}, "out", {"docs", "elsewhere/deeper", "loose"}, {"out-real"}},
      {"an output folder not made yet grants nothing",
       {"loose/d.pub"}, "missing", {"loose"}, {}},
      {"a folder with no document", {"empty"}, nullptr, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [read, write] = folders_of(c.operands, c.output);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(write, c.write);
  }
}

}  // namespace
}  // namespace tarvoke
