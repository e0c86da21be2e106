// Identity keys and de-duplication on a real file system.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "discovery/identity_key.h"
#include "temp_tree.h"

namespace tarvoke {
namespace {

using testing::TempTree;
using testing::WorkingDirectory;

// The third check uses a name nothing exists under, so no final path can be found and the key must
// come back exactly as given.
TEST(IdentityKey, IsTheFinalPathWithLinksFollowedOrThePathItself) {
  TempTree tree;
  tree.folder("lib");
  tree.file("lib/x.pub");
  tree.link("link.pub", "lib/x.pub");
  // The expected value is taken with canonical because the temporary folder may itself lie behind
  // a link; tree.path would then spell a different path for the same file.
  const std::string real = std::filesystem::canonical(tree.path("lib/x.pub")).string();
  EXPECT_EQ(identity_key(tree.path("link.pub")), real);
  EXPECT_EQ(identity_key(tree.path("lib/../lib/x.pub")), real);
  EXPECT_EQ(identity_key(tree.path("gone.pub")), tree.path("gone.pub"));
}

TEST(DedupeFiles, TheSameFileByFolderLinkAndRelativePathIsListedOnceAtItsFirstPlace) {
  TempTree tree;
  tree.folder("lib");
  tree.file("lib/x.pub");
  tree.file("lib/y.pub");
  tree.link("link.pub", "lib/x.pub");
  // The relative operands below resolve against this folder.
  const WorkingDirectory here(tree.root());

  const std::vector<std::string> folder_alone = discover_inputs({"lib"}).files;
  // Guards the final comparison: two empty lists would also be equal.
  ASSERT_EQ(folder_alone.size(), 2u);
  // The folder gives x.pub and y.pub, and the four file operands add one entry each, hence six.
  // Every later entry repeats one of the first two, so what remains must equal the folder's own
  // listing, order included.
  InputList list = discover_inputs({"lib", "link.pub", "./lib/x.pub", "lib/x.pub", "lib/../lib/y.pub"});
  ASSERT_EQ(list.files.size(), 6u);
  dedupe_files(list.files);
  EXPECT_EQ(list.files, folder_alone);
  EXPECT_TRUE(list.rejected.empty());
}

TEST(DedupeFiles, KeepsTheFormThatCameFirst) {
  TempTree tree;
  tree.file("x.pub");
  tree.link("link.pub", "x.pub");
  // The link stands first, so its spelling survives although the second entry is the real path.
  std::vector<std::string> files = {tree.path("link.pub"), tree.path("x.pub"), tree.path("link.pub")};
  dedupe_files(files);
  EXPECT_EQ(files, std::vector<std::string>{tree.path("link.pub")});
}

TEST(DedupeFiles, KeepsDifferentFilesAndComparesVanishedOnesByPath) {
  TempTree tree;
  tree.folder("a");
  tree.folder("b");
  tree.file("a/same.pub");
  tree.file("b/same.pub");
  // Collected, then deleted before de-duplication: nothing to open, so the path is the key.
  const std::vector<std::string> collected = {tree.path("a/same.pub"), tree.path("gone.pub"), tree.path("b/same.pub"),
                                              tree.path("gone.pub"), tree.path("gone2.pub")};
  // A copy, because dedupe_files changes the vector in place. Five entries become four: the second
  // gone.pub goes, while the two same.pub differ by folder.
  std::vector<std::string> files = collected;
  dedupe_files(files);
  EXPECT_EQ(files, (std::vector<std::string>{tree.path("a/same.pub"), tree.path("gone.pub"), tree.path("b/same.pub"),
                                             tree.path("gone2.pub")}));
}

}  // namespace
}  // namespace tarvoke
