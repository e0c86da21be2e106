// Classification and the folder walk on a real file system.

#include "discovery/classify_path.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "print_rejected.h"
#include "temp_tree.h"
#include "unprivileged.h"

namespace tarvoke {
namespace {

using testing::TempTree;
using testing::WorkingDirectory;

const std::string no_such_file = "cannot access: No such file or directory (os error 2)";

// One of each kind of operand the command line can bring.
void make_operand_tree(const TempTree& tree) {
  tree.file("doc.pub");
  tree.file("Report.PUB");
  tree.file("notes.txt");
  tree.folder("sub");
  tree.file("sub/inner.pub");
  tree.folder("empty");
  tree.file("empty/readme.txt");
  tree.link("folder_link", "sub");
  tree.link("alias.pub", "notes.txt");
  tree.link("shortcut.txt", "doc.pub");
  tree.link("dangling.pub", "missing");
  tree.fifo("pipe.pub");
  tree.link("device.pub", "/dev/null");
}

TEST(ClassifyPath, EachKindOfOperandEndsWhereItShould) {
  TempTree tree;
  make_operand_tree(tree);
  const WorkingDirectory here(tree.root());
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::string operand;
    std::vector<std::string> files;  // relative to the current folder
    std::string reason;              // empty: nothing rejected
  };
  const std::vector<Case> cases = {
      {"missing.pub", {}, no_such_file},
      {"", {}, no_such_file},
      {"-h", {}, no_such_file},  // no options: it is a path like any other
      {"/?", {}, no_such_file},
      {"doc.pub/", {}, "cannot access: Not a directory (os error 20)"},
      {"notes.txt", {}, "not a .pub file"},
      {"doc.pub", {"doc.pub"}, ""},
      {"./sub/../Report.PUB", {"Report.PUB"}, ""},
      {"folder_link", {}, "directory link or junction skipped"},
      // A trailing slash asks for the folder a link leads to, as everywhere on POSIX; the walk
      // below it still follows no link.
      {"folder_link/", {"folder_link/inner.pub"}, ""},
      {"alias.pub", {"alias.pub"}, ""},  // a link is taken by its own name, under its own path
      {"shortcut.txt", {}, "not a .pub file"},
      {"dangling.pub", {}, "file not found"},
      {"pipe.pub", {}, "not a file: a FIFO"},
      {"device.pub", {}, "not a file: a character device"},  // a link is judged by what it leads to
      {"empty", {}, ""},
      {"sub", {"sub/inner.pub"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> files;
    std::vector<RejectedEntry> rejected;
    classify_path(c.operand, files, rejected);
    std::vector<std::string> expected_files;
    for (const auto& file : c.files) expected_files.push_back(cwd + "/" + file);
    EXPECT_EQ(files, expected_files) << "operand '" << c.operand << "'";
    const std::vector<RejectedEntry> expected_rejected =
        c.reason.empty() ? std::vector<RejectedEntry>{} : std::vector<RejectedEntry>{{c.operand, c.reason}};
    EXPECT_EQ(rejected, expected_rejected) << "operand '" << c.operand << "'";
  }
}

TEST(DiscoverInputs, RejectsEveryKindOfBadOperandInCommandLineOrder) {
  TempTree tree;
  make_operand_tree(tree);
  tree.folder("locked");
  tree.file("locked/x.pub");
  ::chmod(tree.path("locked").c_str(), 0);
  const WorkingDirectory here(tree.root());
  const std::string cwd = std::filesystem::current_path().string();

  const InputList list = testing::discover_unprivileged(
      tree.root(), {"missing.pub", "notes.txt", "folder_link", "dangling.pub", "pipe.pub", "empty", "locked", "sub",
                    "missing.pub"});

  EXPECT_EQ(list.files, std::vector<std::string>{cwd + "/sub/inner.pub"});
  const std::vector<RejectedEntry> expected = {
      {"missing.pub", no_such_file},
      {"notes.txt", "not a .pub file"},
      {"folder_link", "directory link or junction skipped"},
      {"dangling.pub", "file not found"},
      {"pipe.pub", "not a file: a FIFO"},
      {"locked", "cannot read directory: Permission denied (os error 13)"},
      {"missing.pub", no_such_file},  // rejected entries are never de-duplicated
  };
  EXPECT_EQ(list.rejected, expected);
}

TEST(DiscoverInputs, RefusedFoldersAreReportedAndTheWalkGoesOn) {
  TempTree tree;
  tree.folder("top");
  tree.file("top/ok.pub");
  tree.folder("top/locked");  // no access at all
  tree.file("top/locked/x.pub");
  tree.folder("top/unlisted");  // may be passed through, not listed
  tree.file("top/unlisted/y.pub");
  tree.folder("top/open");
  tree.file("top/open/z.pub");
  ::chmod(tree.path("top/locked").c_str(), 0);
  ::chmod(tree.path("top/unlisted").c_str(), 0311);

  const InputList list = testing::discover_unprivileged(
      tree.root(), {tree.path("top"), tree.path("top/locked/x.pub"), tree.path("top/unlisted/y.pub")});

  ASSERT_EQ(list.files.size(), 3u);
  EXPECT_EQ(std::set<std::string>(list.files.begin(), list.files.begin() + 2),
            (std::set<std::string>{tree.path("top/ok.pub"), tree.path("top/open/z.pub")}));
  EXPECT_EQ(list.files[2], tree.path("top/unlisted/y.pub"));
  const std::string refused = "Permission denied (os error 13)";
  const std::vector<RejectedEntry> cannot_read = {
      {tree.path("top/locked"), "cannot read directory: " + refused},
      {tree.path("top/unlisted"), "cannot read directory: " + refused}};
  ASSERT_EQ(list.rejected.size(), 3u);
  EXPECT_TRUE(std::is_permutation(list.rejected.begin(), list.rejected.begin() + 2, cannot_read.begin()));
  EXPECT_EQ(list.rejected[2], (RejectedEntry{tree.path("top/locked/x.pub"), "cannot access: " + refused}));
}

// What the walk of `folder` must give, found independently: entries in name order (the bytes
// compared as unsigned values), folders (not links) entered where they stand, each path's
// outcome as the test states it.
struct Outcomes {
  std::map<std::string, std::string> rejected;  // relative path -> reason
  std::vector<std::string> files;               // relative paths
};

void expect_in_name_order(const std::string& folder, const Outcomes& outcomes, const std::string& cwd,
                          std::vector<std::string>& files, std::vector<RejectedEntry>& rejected) {
  std::vector<std::filesystem::directory_entry> entries(std::filesystem::directory_iterator(folder), {});
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().string() < b.path().filename().string();
  });
  for (const auto& entry : entries) {
    const std::string path = folder + "/" + entry.path().filename().string();
    if (std::find(outcomes.files.begin(), outcomes.files.end(), path) != outcomes.files.end()) {
      files.push_back(cwd + "/" + path);
    } else if (const auto reason = outcomes.rejected.find(path); reason != outcomes.rejected.end()) {
      rejected.push_back({path, reason->second});
    } else if (!entry.is_symlink() && entry.is_directory()) {
      expect_in_name_order(path, outcomes, cwd, files, rejected);
    }
  }
}

TEST(WalkFolder, CollectsDepthFirstInNameOrderAndRejectsOnlyWhatItHandsOver) {
  TempTree tree;
  tree.folder("walk");
  for (const char* name : {"a.pub", "b.PUB", "c.Pub", ".hidden.pub", "skip.txt", "pub", ".pub"}) {
    tree.file(std::string("walk/") + name);
  }
  tree.folder("walk/sub");
  tree.file("walk/sub/d.pub");
  tree.file("walk/sub/other.doc");
  tree.folder("walk/sub/deeper");
  tree.file("walk/sub/deeper/e.pub");
  tree.folder("walk/nopubs");
  tree.file("walk/nopubs/x.txt");
  tree.link("walk/linked_folder", "sub");
  tree.link("walk/text_link.txt", "a.pub");
  tree.link("walk/broken.pub", "nowhere");
  tree.link("walk/broken_other", "nowhere");
  tree.fifo("walk/fifo.pub");
  tree.fifo("walk/fifo.other");
  const WorkingDirectory here(tree.root());
  const std::string cwd = std::filesystem::current_path().string();

  // Links without a .pub name (text_link.txt, broken_other) pass silently, as plain files of
  // those names do; a link to a folder is reported, since nothing below it is taken.
  const Outcomes outcomes{
      {{"walk/linked_folder", "directory link or junction skipped"},
       {"walk/broken.pub", "file not found"},
       {"walk/fifo.pub", "not a file: a FIFO"}},
      {"walk/a.pub", "walk/b.PUB", "walk/c.Pub", "walk/.hidden.pub", "walk/sub/d.pub", "walk/sub/deeper/e.pub"}};
  std::vector<std::string> expected_files;
  std::vector<RejectedEntry> expected_rejected;
  expect_in_name_order("walk", outcomes, cwd, expected_files, expected_rejected);

  // An operand folder written relative gives relative rejected paths and absolute files.
  const InputList list = discover_inputs({"walk"});
  EXPECT_EQ(list.files, expected_files);
  EXPECT_EQ(list.rejected, expected_rejected);
}

TEST(WalkFolder, TakesEntriesInNameOrderWhateverTheFileSystemLists) {
  TempTree tree;
  tree.folder("many");
  for (int i = 39; i >= 0; --i) tree.file("many/n" + std::to_string(i * 7 % 40) + ".pub");
  tree.folder("many/sub");
  tree.file("many/sub/inner.pub");
  tree.file("many/\xE9t\xE9.pub");  // not UTF-8: after every ASCII name
  tree.file("many/Z.pub");          // upper case before lower case
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tree.path("many"))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.front(), "Z.pub");
  ASSERT_EQ(names.back(), "\xE9t\xE9.pub");
  std::vector<std::string> expected;
  for (const auto& name : names) expected.push_back(tree.path("many/" + (name == "sub" ? "sub/inner.pub" : name)));

  // The same list on every run.
  for (int run = 0; run < 2; ++run) {
    const InputList list = discover_inputs({tree.path("many")});
    EXPECT_EQ(list.files, expected);
    EXPECT_TRUE(list.rejected.empty());
  }
}

TEST(WalkFolder, OfSeveralNamesOfOneFileTheFirstByNameIsKept) {
  TempTree tree;
  tree.folder("f");
  tree.file("f/m.pub");
  for (const char* name : {"z.pub", "k.pub", "b.pub", "q.pub"}) tree.link(std::string("f/") + name, "m.pub");
  InputList list = discover_inputs({tree.path("f")});
  dedupe_files(list.files);
  EXPECT_EQ(list.files, std::vector<std::string>{tree.path("f/b.pub")});
}

// A chain of folders named "d", built and removed with calls relative to a folder descriptor,
// since most of it lies deeper than a path can reach.
void make_chain(const std::string& base, int depth, const std::vector<int>& pub_depths) {
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int level = 1; level <= depth; ++level) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << level;
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0) << level;
    fd = next;
    if (std::find(pub_depths.begin(), pub_depths.end(), level) != pub_depths.end()) {
      const int file = ::openat(fd, "x.pub", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(file, 0);
      ::close(file);
    }
  }
  ::close(fd);
}

struct DeepWalk {
  std::string base;
  InputList list;
};

void* discover_deep(void* argument) {
  auto* walk = static_cast<DeepWalk*>(argument);
  walk->list = discover_inputs({walk->base});
  return nullptr;
}

TEST(WalkFolder, WalksATenThousandFolderChainOnASmallStack) {
  // Ten thousand folders made and removed on a disk shared with other work can take a minute;
  // in memory they take a second.
  std::error_code no_shm;
  const TempTree tree(std::filesystem::is_directory("/dev/shm", no_shm) ? std::filesystem::path("/dev/shm")
                                                                        : std::filesystem::temp_directory_path());
  tree.folder("deep");
  const std::string base = tree.path("deep");
  // GNU rm removes trees deeper than a path can reach; the tree's own clean-up cannot.
  struct RemoveChain {
    std::string base;
    ~RemoveChain() { EXPECT_EQ(std::system(("rm -rf -- '" + base + "'").c_str()), 0); }
  } remove_chain{base};
  make_chain(base, 10000, {10, 1500});
  if (::testing::Test::HasFatalFailure()) return;

  // 256 KiB is a fraction of what a walk that recursed once per level would need here; the
  // main thread's 8 MiB would hide that until a deeper tree came along.
  DeepWalk walk{base, {}};
  pthread_attr_t attributes;
  ASSERT_EQ(::pthread_attr_init(&attributes), 0);
  ASSERT_EQ(::pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(::pthread_create(&thread, &attributes, discover_deep, &walk), 0);
  ::pthread_join(thread, nullptr);
  ::pthread_attr_destroy(&attributes);

  auto chain = [&](int levels) {
    std::string path = base;
    for (int level = 0; level < levels; ++level) path += "/d";
    return path;
  };
  std::vector<std::string> files = walk.list.files;
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{chain(1500) + "/x.pub", chain(10) + "/x.pub"}));
  // Paths end at PATH_MAX on Linux: the first folder past it is reported, nothing below it.
  int too_long = 0;
  while (chain(too_long).size() < PATH_MAX) ++too_long;
  EXPECT_EQ(walk.list.rejected,
            (std::vector<RejectedEntry>{{chain(too_long), "cannot access: File name too long (os error 36)"}}));
}

TEST(WalkFolder, CollectsTheRealCorpus) {
  const std::string corpus = TARVOKE_CORPUS;
  if (corpus.empty()) GTEST_SKIP() << "TARVOKE_CORPUS is not set";
  InputList list = discover_inputs({corpus});
  // 56 Publisher files, some named .PUB; the texts and the README beside them pass silently.
  EXPECT_EQ(list.files.size(), 56u);
  EXPECT_TRUE(list.rejected.empty());
  EXPECT_TRUE(std::any_of(list.files.begin(), list.files.end(), [](const std::string& f) { return f.ends_with(".PUB"); }));
  dedupe_files(list.files);
  EXPECT_EQ(list.files.size(), 56u);
}

// Where each file sits below its operand, which names its place in an output folder's mirror.
TEST(FilePlaces, EachFileHasItsOperandFoldersNameAndThePathBelowIt) {
  TempTree tree;
  tree.folder("archive");
  tree.folder("archive/2019");
  tree.file("archive/2019/menu.pub");
  tree.file("archive/a.pub");
  tree.file("loose.pub");
  const WorkingDirectory inside(tree.root());
  const struct {
    const char* operand;
    std::vector<FilePlace> places;
  } cases[] = {
      {"archive", {{"archive", "2019/menu.pub"}, {"archive", "a.pub"}}},
      {"archive/", {{"archive", "2019/menu.pub"}, {"archive", "a.pub"}}},
      {"./archive//", {{"archive", "2019/menu.pub"}, {"archive", "a.pub"}}},
      {"archive/2019/..", {{"archive", "2019/menu.pub"}, {"archive", "a.pub"}}},
      {"loose.pub", {{"", "loose.pub"}}},
      {"archive/2019/menu.pub", {{"", "menu.pub"}}},
  };
  for (const auto& c : cases) {
    const InputList list = discover_inputs({c.operand});
    EXPECT_EQ(list.places, c.places) << c.operand;
    EXPECT_EQ(list.places.size(), list.files.size()) << c.operand;
  }
  // The current folder as operand is named by its own name.
  const WorkingDirectory archive(tree.path("archive"));
  EXPECT_EQ(discover_inputs({"."}).places, (std::vector<FilePlace>{{"archive", "2019/menu.pub"}, {"archive", "a.pub"}}));
}

TEST(FilePlaces, ADroppedDuplicateTakesItsPlaceWithIt) {
  TempTree tree;
  tree.folder("archive");
  tree.file("archive/a.pub");
  tree.file("archive/b.pub");
  InputList list = discover_inputs({tree.path("archive/b.pub"), tree.path("archive")});
  dedupe_inputs(list);
  EXPECT_EQ(list.files, (std::vector<std::string>{tree.path("archive/b.pub"), tree.path("archive/a.pub")}));
  EXPECT_EQ(list.places, (std::vector<FilePlace>{{"", "b.pub"}, {"archive", "a.pub"}}));
}

}  // namespace
}  // namespace tarvoke
