// The walk against a staged file system, for what a real one cannot be made to do on demand:
// an exact enumeration order, an enumeration that fails half-way, entries whose kind is not
// told, an entry that vanishes before it is classified, links to whatever a test needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "discovery/classify_path.h"
#include "discovery/discovery.h"
#include "platform/disk.h"
#include "print_rejected.h"

namespace tarvoke {
namespace {

using platform::DirectoryEntry;
using platform::FileKind;
using platform::NativeString;
using platform::SystemError;

// Stages folders, links and errors in maps and runs discover_inputs over them, comparing the taken
// files and the rejected entries with exact expected lists. Each test fills the maps first; the
// walk then reaches them only through the overridden disk calls. Paths are plain map keys, never
// normalized, so they must be staged in the spelling the walk builds, such as "F/sub". Taken files
// come back with "/abs/" before the staged path, while rejected entries keep the path as staged.
class StagedFileSystem final : public platform::SystemDisk {
 public:
  // Entries are handed out in exactly this order, so a test can list them out of name order on
  // purpose.
  struct Listing {
    std::vector<DirectoryEntry> entries;
    std::optional<int> fails_after_entries;  // errno of the failure that ends the enumeration
  };

  // A folder and, by the entries' kinds, the plain files in it; subfolders are staged on their own.
  void folder(const std::string& path, std::vector<DirectoryEntry> entries,
              std::optional<int> fails_after_entries = std::nullopt) {
    // The parameter is moved from here, so the loop below must read listing.entries, not entries.
    Listing listing{std::move(entries), fails_after_entries};
    kinds_[path] = FileKind::directory;
    for (const auto& entry : listing.entries) {
      // Listing file("one.pub") in "F" also stages "F/one.pub" as a regular file. emplace leaves a
      // kind staged earlier alone. Links, subfolders and entries of untold kind get nothing here:
      // until they are staged themselves, asking for their kind gives ENOENT.
      if (entry.kind && *entry.kind == FileKind::regular) kinds_.emplace(path + "/" + entry.name, FileKind::regular);
    }
    listings_[path] = std::move(listing);
  }
  // Sets the kind alone. A directory staged this way has no listing, so it classifies as a folder
  // and then fails to open with ENOENT.
  void object(const std::string& path, FileKind kind) { kinds_[path] = kind; }
  // A link at `path` to `target`, which may be staged or not (a dangling link).
  void link(const std::string& path, const std::string& target) {
    kinds_[path] = FileKind::link;
    link_targets_[path] = target;
  }
  // Affects opening only; the folder's kind must still be staged for the walk to get that far.
  void unopenable(const std::string& folder, int error) { open_errors_[folder] = error; }
  // A path nobody asked about counts as 0. Queries through target_kind are not included.
  int own_kind_calls(const std::string& path) const {
    const auto it = own_kind_calls_.find(path);
    return it == own_kind_calls_.end() ? 0 : it->second;
  }

  Expected<FileKind, SystemError> own_kind(const NativeString& path) override {
    // Counted before the lookup, so a query that fails with ENOENT counts too; the test of untold
    // kinds relies on this for "F/gone".
    ++own_kind_calls_[path];
    const auto it = kinds_.find(path);
    if (it == kinds_.end()) return unexpected(platform::system_error(ENOENT));
    return it->second;
  }
  // Goes through own_kind_of, not own_kind, so that following a link does not disturb the count. A
  // dangling link ends at a path without a kind and gives ENOENT.
  Expected<FileKind, SystemError> target_kind(const NativeString& path) override { return own_kind_of(final(path)); }
  // Only prefixes the path and never checks that it exists: "F/a.pub" becomes "/abs/F/a.pub".
  Expected<NativeString, SystemError> absolute_path(const NativeString& path) override { return "/abs/" + path; }
  Expected<NativeString, SystemError> final_path(const NativeString& path) override { return final(path); }

  Expected<std::unique_ptr<platform::DirectoryStream>, SystemError> open_directory(const NativeString& folder) override {
    // Looked up before the listings, so a staged error wins even over a folder that has entries.
    if (const auto error = open_errors_.find(folder); error != open_errors_.end()) {
      return unexpected(platform::system_error(static_cast<std::uint32_t>(error->second)));
    }
    const auto listing = listings_.find(folder);
    if (listing == listings_.end()) return unexpected(platform::system_error(ENOENT));
    // The stream gets its own copy of the listing, so opening a folder again starts from its first
    // entry.
    return std::unique_ptr<platform::DirectoryStream>(std::make_unique<Stream>(listing->second));
  }

 private:
  class Stream final : public platform::DirectoryStream {
   public:
    explicit Stream(Listing listing) : listing_(std::move(listing)) {}
    // Has three outcomes: an entry, an error, or an empty optional for the regular end. Once the
    // entries are used up, further calls repeat the same end or the same error.
    Expected<std::optional<DirectoryEntry>, SystemError> next() override {
      if (next_ < listing_.entries.size()) return std::optional<DirectoryEntry>(listing_.entries[next_++]);
      if (listing_.fails_after_entries) {
        return unexpected(platform::system_error(static_cast<std::uint32_t>(*listing_.fails_after_entries)));
      }
      return std::optional<DirectoryEntry>();
    }

   private:
    Listing listing_;
    std::size_t next_ = 0;
  };

  // Where `path` leads, in the staged form; the absolute form handed out above is taken back.
  std::string final(std::string path) const {
    // Removes the five characters of "/abs/", so that both forms of a path find the same link:
    // "/abs/F/m.pub" and "F/m.pub" both lead to "F/real.pub". One link is followed, not a chain of
    // them.
    if (path.starts_with("/abs/")) path.erase(0, 5);
    const auto target = link_targets_.find(path);
    return target == link_targets_.end() ? path : target->second;
  }

  Expected<FileKind, SystemError> own_kind_of(const NativeString& path) {
    const auto it = kinds_.find(path);
    if (it == kinds_.end()) return unexpected(platform::system_error(ENOENT));
    return it->second;
  }

  // A link has an entry here, as FileKind::link, and another in link_targets_; its target's kind
  // is stored under the target's own path.
  std::map<std::string, FileKind> kinds_;
  std::map<std::string, std::string> link_targets_;
  std::map<std::string, Listing> listings_;
  std::map<std::string, int> open_errors_;
  std::map<std::string, int> own_kind_calls_;
};

// These helpers take the bare name within the folder; folder() puts the path before it.
DirectoryEntry file(const std::string& name) { return {name, FileKind::regular}; }
DirectoryEntry dir(const std::string& name) { return {name, FileKind::directory}; }
DirectoryEntry untold(const std::string& name) { return {name, std::nullopt}; }
DirectoryEntry link(const std::string& name) { return {name, FileKind::link}; }

// The three names are already in byte order, so what is tested is that the content of "sub" is
// inserted at its place and not appended after the files.
TEST(StagedWalk, ASubfolderContributesWhereItStandsAmongItsSiblings) {
  StagedFileSystem system;
  system.folder("F", {file("one.pub"), dir("sub"), file("three.pub")});
  system.folder("F/sub", {file("two.pub")});
  const InputList list = discover_inputs({"F"}, system);
  EXPECT_EQ(list.files, (std::vector<std::string>{"/abs/F/one.pub", "/abs/F/sub/two.pub", "/abs/F/three.pub"}));
  EXPECT_TRUE(list.rejected.empty());
}

// The entries read before the EIO are still sorted and walked: "b.pub" comes before "sub" although
// it is listed after it. The failure of F is reported behind what its subfolder rejected, and G is
// walked as usual.
TEST(StagedWalk, AnEnumerationThatFailsKeepsWhatCameBeforeAndReportsAfterIt) {
  StagedFileSystem system;
  system.folder("F", {file("a.pub"), dir("sub"), file("b.pub")}, EIO);
  system.folder("F/sub", {file("c.pub"), {"odd", FileKind::other}, {"fifo.pub", FileKind::fifo}});
  system.object("F/sub/odd", FileKind::other);  // neither folder, link nor .pub name: passed over
  system.object("F/sub/fifo.pub", FileKind::fifo);
  system.folder("G", {file("g.pub")});

  const InputList list = discover_inputs({"F", "G"}, system);
  EXPECT_EQ(list.files,
            (std::vector<std::string>{"/abs/F/a.pub", "/abs/F/b.pub", "/abs/F/sub/c.pub", "/abs/G/g.pub"}));
  EXPECT_EQ(list.rejected, (std::vector<RejectedEntry>{
                               {"F/sub/fifo.pub", "not a file: a FIFO"},
                               {"F", "directory entry error: Input/output error (os error 5)"},
                           }));
}

// The two failures arise differently: "F/locked" has a staged EACCES, while G has a kind but no
// listing and so gives ENOENT.
TEST(StagedWalk, AFolderThatCannotBeOpenedIsReportedOnceAndTheRestGoesOn) {
  StagedFileSystem system;
  system.folder("F", {dir("locked"), file("a.pub")});
  system.object("F/locked", FileKind::directory);
  system.unopenable("F/locked", EACCES);
  // A folder that is gone between its classification and its walk is reported too: whatever
  // it held was not taken.
  system.object("G", FileKind::directory);
  const InputList list = discover_inputs({"F", "G"}, system);
  EXPECT_EQ(list.files, std::vector<std::string>{"/abs/F/a.pub"});
  EXPECT_EQ(list.rejected, (std::vector<RejectedEntry>{
                               {"F/locked", "cannot read directory: Permission denied (os error 13)"},
                               {"G", "cannot read directory: No such file or directory (os error 2)"},
                           }));
}

// With no kind in the listing the walk must ask for it, and one answer has to serve the whole
// classification. The count is checked for a file passed over by its name and for an entry that is
// gone.
TEST(StagedWalk, EntriesOfUntoldKindAreAskedOnce) {
  StagedFileSystem system;
  system.folder("F", {untold("notes.txt"), untold("sub"), untold("x.pub"), untold("gone.pub"), untold("gone")});
  system.object("F/notes.txt", FileKind::regular);
  system.object("F/x.pub", FileKind::regular);
  // folder() also stages "F/sub" as a directory, which is the answer the untold entry "sub" gets.
  system.folder("F/sub", {file("y.pub")});

  const InputList list = discover_inputs({"F"}, system);
  EXPECT_EQ(list.files, (std::vector<std::string>{"/abs/F/sub/y.pub", "/abs/F/x.pub"}));
  // An entry that vanished before it was classified is reported only if its name was to be taken.
  EXPECT_EQ(list.rejected, (std::vector<RejectedEntry>{{"F/gone.pub", "cannot access: No such file or directory (os error 2)"}}));
  EXPECT_EQ(system.own_kind_calls("F/notes.txt"), 1);
  EXPECT_EQ(system.own_kind_calls("F/gone"), 1);
}

// A regular file whose name is not a .pub name can be passed over from the listing alone. On a
// large folder each needless query would be another file system call.
TEST(StagedWalk, KnownKindsCostNoQueryForEntriesPassedOver) {
  StagedFileSystem system;
  system.folder("F", {file("a.txt"), file("b.doc"), file("c.pub")});
  const InputList list = discover_inputs({"F"}, system);
  EXPECT_EQ(list.files, std::vector<std::string>{"/abs/F/c.pub"});
  EXPECT_EQ(system.own_kind_calls("F/a.txt"), 0);
  EXPECT_EQ(system.own_kind_calls("F/b.doc"), 0);
}

// Order is by bytes: 'A' 0x41 and 'B' 0x42 come before 'a' 0x61, and 0xC3 comes last. Folder "a"
// goes before "a.pub" because a prefix sorts first, so its files precede that file.
TEST(StagedWalk, EntriesAreTakenInNameOrderWhateverOrderTheyAreListedIn) {
  StagedFileSystem system;
  system.folder("F", {file("c.pub"), dir("b"), file("B.pub"), file("a.pub"), file("\xC3\xA9.pub"), untold("A.pub"),
                      dir("a")});
  system.object("F/A.pub", FileKind::regular);
  system.folder("F/a", {file("z.pub"), file("y.pub")});
  system.folder("F/b", {file("x.pub")});
  const InputList list = discover_inputs({"F"}, system);
  EXPECT_EQ(list.files, (std::vector<std::string>{"/abs/F/A.pub", "/abs/F/B.pub", "/abs/F/a/y.pub", "/abs/F/a/z.pub",
                                                  "/abs/F/a.pub", "/abs/F/b/x.pub", "/abs/F/c.pub",
                                                  "/abs/F/\xC3\xA9.pub"}));
  EXPECT_TRUE(list.rejected.empty());
}

// final_path gives "F/real.pub" for all three names. "b.pub" sorts before "m.pub" and "real.pub",
// so the link is kept and not the file it leads to.
TEST(StagedWalk, OfSeveralNamesOfOneFileTheFirstByNameIsKept) {
  // Listed in two orders: the same name is kept both times.
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "as written");
    std::vector<DirectoryEntry> entries = {link("m.pub"), file("real.pub"), link("b.pub")};
    if (reversed) std::reverse(entries.begin(), entries.end());
    StagedFileSystem system;
    system.folder("F", entries);
    system.link("F/m.pub", "F/real.pub");
    system.link("F/b.pub", "F/real.pub");
    InputList list = discover_inputs({"F"}, system);
    dedupe_files(list.files, system);
    EXPECT_EQ(list.files, std::vector<std::string>{"/abs/F/b.pub"});
  }
}

// Names without .pub are passed over whether the link leads to a file or nowhere, but a link to a
// folder is reported under any name. "alias.pub" is taken although its target is "real.txt".
TEST(StagedWalk, ALinkIsTakenOrPassedOverByItsOwnNameLikeAnyEntry) {
  StagedFileSystem system;
  system.folder("F", {link("x.pdf"), link("notes"), link("broken"), link("folder_link"), untold("untold_link"),
                      link("alias.pub"), link("broken.pub"), link("folder.pub"), file("real.txt"), dir("sub")});
  system.folder("F/sub", {file("in.pub")});
  system.link("F/x.pdf", "F/real.txt");
  system.link("F/notes", "F/sub/in.pub");  // a .pub target does not make the link an input
  system.link("F/broken", "F/nowhere");
  system.link("F/folder_link", "F/sub");
  system.link("F/untold_link", "F/real.txt");
  system.link("F/alias.pub", "F/real.txt");
  system.link("F/broken.pub", "F/nowhere");
  system.link("F/folder.pub", "F/sub");

  const InputList list = discover_inputs({"F"}, system);
  // "in.pub" appears once, through the real folder "sub"; neither "notes" nor the two links to
  // that folder add it again.
  EXPECT_EQ(list.files, (std::vector<std::string>{"/abs/F/alias.pub", "/abs/F/sub/in.pub"}));
  // A link to a folder is still reported: what lies below it was not taken.
  EXPECT_EQ(list.rejected, (std::vector<RejectedEntry>{
                               {"F/broken.pub", "file not found"},
                               {"F/folder.pub", "directory link or junction skipped"},
                               {"F/folder_link", "directory link or junction skipped"},
                           }));
}

}  // namespace
}  // namespace tarvoke
