// The POSIX file-system layer, on a real file system.

#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "temp_tree.h"

namespace tarvoke::platform {
namespace {

using testing::TempTree;
using testing::WorkingDirectory;

// Checks the POSIX file calls against real files, links, folders and FIFOs, which each test builds
// in its own TempTree. Tests with relative names hold a WorkingDirectory while they run and build
// expected paths from the folder they are then in. Results are dereferenced on success; on failure
// their error code is compared with an errno value. One helper turns a failed kind lookup into
// nullopt, so a table can hold both outcomes, and another drains a DirectoryReader into a map, so
// listing order does not matter.
std::optional<FileKind> kind_or_nothing(const Expected<FileKind, SystemError>& kind) {
  return kind ? std::optional<FileKind>(*kind) : std::nullopt;
}

TEST(FileKinds, LinksAreSeenByOwnKindAndFollowedByTargetKind) {
  TempTree tree;
  tree.file("file.pub");
  tree.folder("dir");
  tree.link("to_file", "file.pub");
  tree.link("to_dir", "dir");
  tree.link("dangling", "missing");
  tree.fifo("pipe.pub");
  tree.link("device.pub", "/dev/null");
  struct Case {
    std::string name;
    std::optional<FileKind> own;
    std::optional<FileKind> target;
  };
  // A dangling link shows why both columns exist: the link itself is there, so its own kind is
  // link, but following it fails, which the table holds as nullopt. A name that does not exist
  // fails both ways.
  const std::vector<Case> cases = {
      {"file.pub", FileKind::regular, FileKind::regular},
      {"dir", FileKind::directory, FileKind::directory},
      {"to_file", FileKind::link, FileKind::regular},
      {"to_dir", FileKind::link, FileKind::directory},
      {"dangling", FileKind::link, std::nullopt},
      {"pipe.pub", FileKind::fifo, FileKind::fifo},
      {"device.pub", FileKind::link, FileKind::character_device},
      {"missing", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kind_or_nothing(own_kind(tree.path(c.name))), c.own) << c.name;
    EXPECT_EQ(kind_or_nothing(target_kind(tree.path(c.name))), c.target) << c.name;
  }
}

TEST(FileKinds, AFailureCarriesTheCodeAndTheSystemText) {
  TempTree tree;
  const auto kind = own_kind(tree.path("missing"));
  // The error may be read only once the lookup is known to have failed, so this stops the test
  // otherwise.
  ASSERT_FALSE(kind);
  EXPECT_EQ(kind.error().code, 2u);
  EXPECT_EQ(kind.error().text, "No such file or directory (os error 2)");
}

TEST(AbsolutePath, ResolvesAgainstTheCurrentFolderByText) {
  TempTree tree;
  const WorkingDirectory here(tree.root());
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::string path;
    std::string absolute;
  };
  // Surplus ".." steps stop at the root: in "/a/b/../../../c.pub" the first two remove b and a,
  // the third has nothing left to remove, and "/c.pub" remains.
  const std::vector<Case> cases = {
      {"Mixed.PUB", cwd + "/Mixed.PUB"},
      {"./x/../a.pub", cwd + "/a.pub"},
      {"x//y/./z.pub", cwd + "/x/y/z.pub"},
      {"x/", cwd + "/x"},
      {"no/such/../file.pub", cwd + "/no/file.pub"},  // nothing needs to exist
      {"/", "/"},
      {"/..", "/"},
      {"/a/b/../../../c.pub", "/c.pub"},
      {"//a///b.pub", "/a/b.pub"},
      {"/a/\xff\xfe.pub", "/a/\xff\xfe.pub"},  // bytes, not text: kept as they are
  };
  for (const auto& c : cases) {
    const auto absolute = absolute_path(c.path);
    ASSERT_TRUE(absolute) << c.path;
    EXPECT_EQ(*absolute, c.absolute) << c.path;
  }
}

TEST(AbsolutePath, KeepsLinksSpelledAndTakesDotDotAfterALinkAsTheKernelDoes) {
  TempTree tree;
  tree.folder("real");
  tree.folder("real/inner");
  // The two t.pub files differ in content, so reading one back tells which of them a path really
  // reached.
  tree.file("real/t.pub", "in real");
  tree.file("t.pub", "beside the link");
  tree.link("shortcut", "real/inner");
  tree.link("file_link.pub", "real/t.pub");
  const WorkingDirectory here(tree.root());
  const std::string cwd = std::filesystem::current_path().string();

  // The link leads to real/inner, so the first ".." gives real and the second the tree's root.
  // Cancelling names by text alone would climb one folder too high, to the parent of cwd.
  EXPECT_EQ(*absolute_path("shortcut/../../t.pub"), cwd + "/t.pub");
  // A link in last place stays as spelled; it is not replaced by real/t.pub.
  EXPECT_EQ(*absolute_path("file_link.pub"), cwd + "/file_link.pub");
  // `shortcut/..` is real/, not the folder holding the link: the absolute form must name the
  // file the operand names, or another file would be converted in its place.
  const auto through_link = absolute_path("shortcut/../t.pub");
  ASSERT_TRUE(through_link);
  EXPECT_EQ(*through_link, cwd + "/real/t.pub");
  std::ifstream named(*through_link);
  std::string content;
  std::getline(named, content);
  EXPECT_EQ(content, "in real");
}

TEST(AbsolutePath, FailsWhenTheCurrentFolderIsGone) {
  TempTree tree;
  tree.folder("gone");
  const WorkingDirectory here(tree.path("gone"));
  // Linux lets an empty folder be removed while a process is still in it. From then on the current
  // folder has no path, so a relative name cannot be made absolute.
  ASSERT_EQ(::rmdir(tree.path("gone").c_str()), 0);
  const auto absolute = absolute_path("a.pub");
  ASSERT_FALSE(absolute);
  EXPECT_EQ(absolute.error().code, static_cast<std::uint32_t>(ENOENT));
}

TEST(FinalPath, FollowsLinksAndNeverWaitsOnAFifo) {
  TempTree tree;
  tree.folder("dir");
  tree.file("dir/a.pub");
  tree.link("link.pub", "dir/a.pub");
  tree.fifo("pipe.pub");
  // The expected paths start from the canonical root because the temporary folder may itself be
  // reached through a link, which final_path would resolve.
  const std::string real_root = std::filesystem::canonical(tree.root()).string();
  const WorkingDirectory here(tree.root());

  EXPECT_EQ(*final_path("link.pub"), real_root + "/dir/a.pub");
  EXPECT_EQ(*final_path("./dir/../dir/a.pub"), real_root + "/dir/a.pub");
  // Opening a FIFO for reading would wait for a writer; this must return at once.
  EXPECT_EQ(*final_path("pipe.pub"), real_root + "/pipe.pub");
  const auto missing = final_path("missing.pub");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, static_cast<std::uint32_t>(ENOENT));
}

TEST(FinalPath, ReturnsNamesLongerThanItsFirstBuffer) {
  TempTree tree;
  std::string relative;
  // Six names of 100 bytes and five slashes make 605 bytes, and "/x.pub" brings the part below the
  // root to 611. Each single name stays under the 255-byte limit of common Linux file systems.
  // Every level is created as soon as it is appended, so its parent already exists.
  for (int level = 0; level < 6; ++level) {
    relative += (level ? "/" : "") + std::string(100, static_cast<char>('a' + level));
    tree.folder(relative);
  }
  tree.file(relative + "/x.pub");
  const std::string expected = std::filesystem::canonical(tree.path(relative + "/x.pub")).string();
  EXPECT_EQ(*final_path(tree.path(relative + "/x.pub")), expected);
}

std::map<std::string, std::optional<FileKind>> read_all(DirectoryReader& reader) {
  std::map<std::string, std::optional<FileKind>> entries;
  for (;;) {
    auto entry = reader.next();
    EXPECT_TRUE(entry);
    // Two different ends meet here: a failed read, and a successful read that holds no entry,
    // which marks the end of the folder. EXPECT_TRUE only records a failure and goes on, so this
    // check also keeps a failed result from being dereferenced below.
    if (!entry || !*entry) return entries;
    entries[(*entry)->name] = (*entry)->kind;
  }
}

TEST(DirectoryReader, ListsEveryEntryButDotAndDotDotWithItsKind) {
  TempTree tree;
  tree.file("f.pub");
  tree.folder("d");
  tree.link("l", "f.pub");
  tree.fifo("p");
  auto reader = DirectoryReader::open(tree.root());
  ASSERT_TRUE(reader);
  const auto entries = read_all(*reader);
  // tmpfs and ext4 tell every kind; a file system that does not would give nothing here.
  const std::map<std::string, std::optional<FileKind>> expected = {
      {"f.pub", FileKind::regular}, {"d", FileKind::directory}, {"l", FileKind::link}, {"p", FileKind::fifo}};
  EXPECT_EQ(entries, expected);
  // The end stays the end.
  const auto after_end = reader->next();
  // Reading past the end must be a success without an entry, not an error.
  ASSERT_TRUE(after_end);
  EXPECT_FALSE(*after_end);
}

TEST(DirectoryReader, RefusesWhatIsNoFolderWithoutWaitingOnAFifo) {
  TempTree tree;
  tree.file("file");
  tree.fifo("pipe");
  struct Case {
    std::string name;
    int code;
  };
  // Opening a FIFO for reading normally blocks until a writer comes, so getting ENOTDIR for the
  // pipe shows that it is refused before any such wait.
  for (const Case& c : {Case{"missing", ENOENT}, Case{"file", ENOTDIR}, Case{"pipe", ENOTDIR}}) {
    const auto reader = DirectoryReader::open(tree.path(c.name));
    ASSERT_FALSE(reader) << c.name;
    EXPECT_EQ(reader.error().code, static_cast<std::uint32_t>(c.code)) << c.name;
  }
}

TEST(DirectoryReader, KeepsItsDescriptorOutOfChildProcesses) {
  TempTree tree;
  auto reader = DirectoryReader::open(tree.root());
  ASSERT_TRUE(reader);
  int found = 0;
  // Linux shows each open descriptor of the process as a link here, named by its number and
  // leading to what is open. The reader must still be alive during this loop for its descriptor to
  // be found.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    // A link that cannot be read gives an empty path, which differs from the root and is passed
    // over.
    if (std::filesystem::read_symlink(fd.path(), ignored) != tree.root()) continue;
    const int number = std::stoi(fd.path().filename().string());
    EXPECT_NE(::fcntl(number, F_GETFD) & FD_CLOEXEC, 0);
    ++found;
  }
  // Without this count the test would pass even if the loop had matched no descriptor and checked
  // nothing.
  EXPECT_EQ(found, 1);
}

TEST(FileOperations, SizeRenameAndDeleteWorkAndReportFailures) {
  TempTree tree;
  tree.file("new.pdf", "fresh");
  tree.file("target.pdf", "old content");

  EXPECT_EQ(*file_size(tree.path("new.pdf")), 5u);
  ASSERT_TRUE(rename_replacing(tree.path("new.pdf"), tree.path("target.pdf")));
  EXPECT_FALSE(std::filesystem::exists(tree.path("new.pdf")));
  // "fresh" has 5 bytes and "old content" 11, so a size of 5 shows that the target now holds the
  // new file.
  EXPECT_EQ(*file_size(tree.path("target.pdf")), 5u);
  ASSERT_TRUE(delete_file(tree.path("target.pdf")));
  EXPECT_FALSE(std::filesystem::exists(tree.path("target.pdf")));

  // Both names are gone by now, new.pdf through the rename and target.pdf through the delete, so
  // these three calls must follow the steps above to fail with ENOENT.
  EXPECT_EQ(file_size(tree.path("target.pdf")).error().code, static_cast<std::uint32_t>(ENOENT));
  EXPECT_EQ(rename_replacing(tree.path("new.pdf"), tree.path("x.pdf")).error().code,
            static_cast<std::uint32_t>(ENOENT));
  EXPECT_EQ(delete_file(tree.path("target.pdf")).error().code, static_cast<std::uint32_t>(ENOENT));
}

}  // namespace
}  // namespace tarvoke::platform
