// The file-system calls against Wine's file system: kinds, absolute and final paths, renames,
// deletions, enumeration, and paths longer than MAX_PATH.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

#include "scratch_folder.h"

namespace tarvoke::platform {
namespace {

using testing::exists;
using testing::make_folder;
using testing::printable;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

// Restores the current folder when a test that changed it ends.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::wstring& folder) {
    wchar_t saved[MAX_PATH + 1];
    // The call fills `saved` before assign reads it, and its result, the length without the
    // terminating zero, serves as the character count.
    saved_.assign(saved, GetCurrentDirectoryW(MAX_PATH + 1, saved));
    EXPECT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  }
  ~CurrentFolder() { SetCurrentDirectoryW(saved_.c_str()); }

 private:
  std::wstring saved_;
};

// Zero stands for success, so a comparison with a particular error code also fails when the call
// unexpectedly succeeds.
template <class T>
std::uint32_t error_code(const Expected<T, SystemError>& result) {
  return result ? 0 : result.error().code;
}

// A path below `root` longer than MAX_PATH, made of folders of 50 units each.
std::wstring make_deep_folder(const std::wstring& root) {
  std::wstring path = root;
  // Each level adds a separator, 49 equal letters and an x, 51 units in all, so eight levels add
  // 408 to the root whatever its length. Folders are made from the top down, because each needs
  // its parent.
  for (int level = 0; level < 8; ++level) {
    path += L'\\' + std::wstring(49, static_cast<wchar_t>(L'a' + level)) + L'x';
    make_folder(path);
  }
  return path;
}

TEST(FileKinds, OwnAndTargetKindOfFilesAndFolders) {
  const ScratchFolder scratch;
  write_file(scratch / L"report.pub", "x");
  write_file(scratch / L".hidden.pub", "x");
  make_folder(scratch / L"sub");
  const struct {
    const wchar_t* name;
    FileKind kind;
  } cases[] = {{L"report.pub", FileKind::regular}, {L".hidden.pub", FileKind::regular}, {L"sub", FileKind::directory}};
  for (const auto& c : cases) {
    SCOPED_TRACE(printable(c.name));
    const auto own = own_kind(scratch / c.name);
    ASSERT_TRUE(own.has_value()) << own.error().text;
    EXPECT_EQ(*own, c.kind);
    // Nothing here is a link, so the object and its target must give the same kind.
    const auto target = target_kind(scratch / c.name);
    ASSERT_TRUE(target.has_value()) << target.error().text;
    EXPECT_EQ(*target, c.kind);
  }
}

TEST(FileKinds, WhatIsMissingFailsWithTheSystemsCodeAndText) {
  const ScratchFolder scratch;
  // The two codes tell apart a last component that is missing (not found as a file) and a folder
  // missing on the way to it (not found as a path).
  const struct {
    std::wstring path;
    std::uint32_t code;
  } cases[] = {{scratch / L"missing.pub", ERROR_FILE_NOT_FOUND},
               {scratch / L"missing\\inner.pub", ERROR_PATH_NOT_FOUND}};
  for (const auto& c : cases) {
    SCOPED_TRACE(printable(c.path));
    const auto own = own_kind(c.path);
    ASSERT_FALSE(own.has_value());
    EXPECT_EQ(own.error().code, c.code);
    EXPECT_TRUE(own.error().text.ends_with(" (os error " + std::to_string(c.code) + ")")) << own.error().text;
    // The system's own words come first, not a placeholder.
    EXPECT_GT(own.error().text.size(), std::string(" (os error 2)").size());
    // For the target only the failure is required, not a particular code.
    EXPECT_FALSE(target_kind(c.path).has_value());
  }
}

TEST(FileKinds, AnEmptyPathIsAnErrorNotTheCurrentFolder) {
  const auto own = own_kind(L"");
  ASSERT_FALSE(own.has_value());
  // Either code will do. What matters is that the empty path is not resolved first, which would
  // turn it into an existing folder and make the call succeed.
  EXPECT_TRUE(own.error().code == ERROR_FILE_NOT_FOUND || own.error().code == ERROR_PATH_NOT_FOUND)
      << own.error().code;
}

TEST(AbsolutePath, ResolvesByTextAgainstTheCurrentFolderAndKeepsTheSpelling) {
  const ScratchFolder scratch;
  make_folder(scratch / L"sub");
  // Declared after `scratch` and so destroyed before it: the process leaves the folder before its
  // removal, which Windows refuses for a folder that is some process's current one.
  const CurrentFolder current(scratch.path());
  // The spelling rules, one per case: the case of letters stays, a `..` takes the component before
  // it away, and a forward slash becomes a backslash while a lone dot disappears.
  const struct {
    std::wstring given;
    std::wstring expected;
  } cases[] = {
      {L"Report.PUB", scratch / L"Report.PUB"},
      {L"sub\\..\\a.pub", scratch / L"a.pub"},
      {L"sub/./b.pub", scratch / L"sub\\b.pub"},
      // The file need not exist: nothing is asked of the file system.
      {L"nowhere\\c.pub", scratch / L"nowhere\\c.pub"},
  };
  for (const auto& c : cases) {
    const auto absolute = absolute_path(c.given);
    ASSERT_TRUE(absolute.has_value()) << absolute.error().text;
    EXPECT_EQ(*absolute, c.expected);
  }
}

TEST(AbsolutePath, VerbatimPathsAreTakenUnchanged) {
  // Ordinary resolving would drop the dot components, turning the first path's `a\..\b.pub` into
  // `b.pub`. After either prefix the text is to be taken literally, so the dots have to survive.
  for (const wchar_t* path : {L"\\\\?\\C:\\a\\..\\b.pub", L"\\??\\C:\\a\\.\\b.pub"}) {
    const auto absolute = absolute_path(path);
    ASSERT_TRUE(absolute.has_value());
    EXPECT_EQ(*absolute, path);
  }
}

TEST(FinalPath, NamesTheFileInVerbatimFormWhateverPathReachedIt) {
  const ScratchFolder scratch;
  make_folder(scratch / L"sub");
  write_file(scratch / L"sub\\Report.pub", "x");
  const CurrentFolder current(scratch.path());
  const auto direct = final_path(scratch / L"sub\\Report.pub");
  ASSERT_TRUE(direct.has_value()) << direct.error().text;
  EXPECT_TRUE(direct->starts_with(L"\\\\?\\")) << printable(*direct);
  // Only the prefix and the tail are compared, since the final form of the scratch folder itself
  // may be spelled differently from the path it was made with.
  EXPECT_TRUE(direct->ends_with(L"\\sub\\Report.pub")) << printable(*direct);
  // The same file by a relative path with a detour, by another letter case and by its verbatim
  // path. Equality with `direct` means that the case stored on disk wins over the case given.
  for (const std::wstring& other : {std::wstring(L"sub\\..\\sub\\Report.pub"), std::wstring(L"SUB\\REPORT.PUB"),
                                   L"\\\\?\\" + (scratch / L"sub\\Report.pub")}) {
    const auto again = final_path(other);
    ASSERT_TRUE(again.has_value()) << again.error().text;
    EXPECT_EQ(*again, *direct);
  }
  // Unlike absolute_path, which works on text alone, this call needs the file to exist.
  EXPECT_FALSE(final_path(scratch / L"sub\\missing.pub").has_value());
}

TEST(FileOperations, SizeRenameAndDelete) {
  const ScratchFolder scratch;
  write_file(scratch / L"new.pdf", "fresh");
  write_file(scratch / L"old.pdf", "previous content");

  const auto size = file_size(scratch / L"new.pdf");
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(*size, 5u);

  ASSERT_TRUE(rename_replacing(scratch / L"new.pdf", scratch / L"old.pdf").has_value());
  EXPECT_EQ(read_file(scratch / L"old.pdf"), "fresh");
  EXPECT_FALSE(exists(scratch / L"new.pdf"));

  ASSERT_TRUE(delete_file(scratch / L"old.pdf").has_value());
  EXPECT_FALSE(exists(scratch / L"old.pdf"));

  // The name is gone by now, so each call must report the missing file. For the rename it is the
  // source that is missing.
  EXPECT_EQ(error_code(file_size(scratch / L"old.pdf")), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(error_code(rename_replacing(scratch / L"old.pdf", scratch / L"x.pdf")), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(error_code(delete_file(scratch / L"old.pdf")), ERROR_FILE_NOT_FOUND);
}

// A scanner or indexer holds the file for a moment: the rename and the delete wait it out.
TEST(FileOperations, ARenameOrDeleteMeetingAFileHeldForAMomentSucceedsOnceItIsLetGo) {
  for (const bool deleting : {false, true}) {
    SCOPED_TRACE(deleting ? "delete" : "rename");
    const ScratchFolder scratch;
    write_file(scratch / L"new.pdf", "fresh");
    write_file(scratch / L"old.pdf", "previous");
    // Sharing for reading only, without FILE_SHARE_DELETE, is what makes Windows refuse to delete
    // or replace the file while this handle is open.
    const HANDLE held = CreateFileW((scratch / L"old.pdf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle is let go after about 300 ms, so the call below has to keep trying for at least
    // that long to succeed.
    std::thread scanner([held] {
      Sleep(300);
      CloseHandle(held);
    });
    const auto done = deleting ? delete_file(scratch / L"old.pdf")
                               : rename_replacing(scratch / L"new.pdf", scratch / L"old.pdf");
    // Joined before the assertion, because a failing ASSERT returns from the test at once, and
    // destroying a thread that is still joinable ends the whole process.
    scanner.join();
    ASSERT_TRUE(done.has_value()) << done.error().text;
    if (deleting) {
      EXPECT_FALSE(exists(scratch / L"old.pdf"));
    } else {
      EXPECT_EQ(read_file(scratch / L"old.pdf"), "fresh");
      EXPECT_FALSE(exists(scratch / L"new.pdf"));
    }
  }
}

// One held for longer than the retries last: the rename gives up, and nothing is lost.
TEST(FileOperations, ARenameOntoAFileHeldOpenWithoutDeleteSharingFailsAndLeavesBoth) {
  const ScratchFolder scratch;
  write_file(scratch / L"new.pdf", "fresh");
  write_file(scratch / L"old.pdf", "previous");
  const HANDLE held = CreateFileW((scratch / L"old.pdf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Nothing releases the handle during this call, so it returns only because the retries are
  // bounded.
  const auto renamed = rename_replacing(scratch / L"new.pdf", scratch / L"old.pdf");
  // Closed before the first assertion on the result, so that an early return neither leaks the
  // handle nor keeps the scratch folder from being removed.
  CloseHandle(held);
  ASSERT_FALSE(renamed.has_value());
  // The refusal comes as access denied, not as a sharing violation, although an open handle is the
  // cause.
  EXPECT_EQ(renamed.error().code, ERROR_ACCESS_DENIED);
  EXPECT_EQ(read_file(scratch / L"old.pdf"), "previous");
  EXPECT_EQ(read_file(scratch / L"new.pdf"), "fresh");
}

std::map<std::wstring, FileKind> read_all(const NativeString& folder) {
  std::map<std::wstring, FileKind> entries;
  auto reader = DirectoryReader::open(folder);
  // ASSERT macros return without a value and cannot be used in a function that returns one, so the
  // failure is recorded here and the next line leaves by hand.
  EXPECT_TRUE(reader.has_value()) << reader.error().text;
  if (!reader) return entries;
  for (;;) {
    auto entry = reader->next();
    EXPECT_TRUE(entry.has_value()) << entry.error().text;
    // Two layers: the outer one tells whether the read worked, the inner one whether there was an
    // entry. A failed read stops the loop like the end of the folder does, after the failure is
    // recorded above.
    if (!entry || !*entry) break;
    EXPECT_TRUE((*entry)->kind.has_value());
    // An entry whose kind could not be read is entered as `other`, so the listing goes on and the
    // remaining names still show in the comparison.
    entries[(*entry)->name] = (*entry)->kind.value_or(FileKind::other);
  }
  return entries;
}

TEST(DirectoryReader, ListsEveryEntryWithItsKindAndNameButNotTheDotEntries) {
  const ScratchFolder scratch;
  const std::wstring non_ascii = L"r\u00e9sum\u00e9 \u6587\u66f8 \U0001F4C4.pub";
  write_file(scratch / L"one.pub", "x");
  write_file(scratch / non_ascii, "x");
  write_file(scratch / L".hidden", "x");
  make_folder(scratch / L"sub");
  // A map, because the order of enumeration is up to the file system. Comparing it whole also
  // catches surplus names, such as the dot entries.
  const std::map<std::wstring, FileKind> expected = {{L"one.pub", FileKind::regular},
                                                     {non_ascii, FileKind::regular},
                                                     {L".hidden", FileKind::regular},
                                                     {L"sub", FileKind::directory}};
  EXPECT_EQ(read_all(scratch.path()), expected);
  // A folder path that ends in a separator is joined without a second one.
  EXPECT_EQ(read_all(scratch.path() + L"\\"), expected);
}

TEST(DirectoryReader, AnEmptyFolderHasNoEntriesAndAMissingOneFails) {
  const ScratchFolder scratch;
  make_folder(scratch / L"empty");
  // An empty map alone could also come from a failed open, but read_all records a failure in that
  // case.
  EXPECT_TRUE(read_all(scratch / L"empty").empty());
  const auto missing = DirectoryReader::open(scratch / L"missing");
  ASSERT_FALSE(missing.has_value());
  // The folder to be listed counts as part of the path to its entries, hence path not found, where
  // own_kind on such a missing name gives file not found.
  EXPECT_EQ(missing.error().code, ERROR_PATH_NOT_FOUND);
}

TEST(DirectoryReader, AMovedReaderKeepsItsPlaceAndTheEmptiedOneEnds) {
  const ScratchFolder scratch;
  write_file(scratch / L"a.pub", "x");
  auto opened = DirectoryReader::open(scratch.path());
  ASSERT_TRUE(opened.has_value());
  // Moved before anything is read, so the very first entry has to come from the new owner.
  DirectoryReader moved = std::move(*opened);
  auto first = moved.next();
  ASSERT_TRUE(first.has_value() && first->has_value());
  EXPECT_EQ((*first)->name, L"a.pub");
  // The emptied reader may still be asked: it answers like one at its end, with success and no
  // entry, not with an error.
  auto after = opened->next();
  ASSERT_TRUE(after.has_value());
  EXPECT_FALSE(after->has_value());
}

TEST(LongPaths, EveryCallWorksBeyondMaxPathWithRelativeAndAbsolutePaths) {
  const ScratchFolder scratch;
  const std::wstring deep = make_deep_folder(scratch.path());
  // Guards the test itself: with a shorter path the calls below would pass without showing
  // anything about long ones.
  ASSERT_GT(deep.size(), static_cast<std::size_t>(MAX_PATH));
  write_file(deep + L"\\source.pdf", "content");
  const CurrentFolder current(scratch.path());
  // The extra one skips the separator after the root. What is left has 407 units, so the relative
  // path is itself beyond MAX_PATH before the current folder is put in front.
  const std::wstring relative = deep.substr(scratch.path().size() + 1);

  for (const std::wstring& folder : {deep, relative}) {
    SCOPED_TRACE(printable(folder));
    const auto kind = own_kind(folder + L"\\source.pdf");
    ASSERT_TRUE(kind.has_value()) << kind.error().text;
    EXPECT_EQ(*kind, FileKind::regular);
    const auto folder_kind = target_kind(folder);
    EXPECT_TRUE(folder_kind.has_value() && *folder_kind == FileKind::directory);
    const auto size = file_size(folder + L"\\source.pdf");
    EXPECT_TRUE(size.has_value() && *size == 7u);
    EXPECT_EQ(read_all(folder).count(L"source.pdf"), 1u);
    ASSERT_TRUE(rename_replacing(folder + L"\\source.pdf", folder + L"\\moved.pdf").has_value());
    // Renamed back, so that the second pass, with the relative path, and the delete at the end
    // still find source.pdf.
    ASSERT_TRUE(rename_replacing(folder + L"\\moved.pdf", folder + L"\\source.pdf").has_value());
  }
  const auto absolute = absolute_path(relative + L"\\source.pdf");
  ASSERT_TRUE(absolute.has_value());
  EXPECT_EQ(*absolute, deep + L"\\source.pdf");
  ASSERT_TRUE(delete_file(relative + L"\\source.pdf").has_value());
  // Deleted by the relative path and looked up by the absolute one, which shows that both reach
  // the same file.
  EXPECT_FALSE(exists(deep + L"\\source.pdf"));
}

// Publisher is handed a path it takes: the path itself when short enough, else the short form
// of a file, or of a new file's folder with its name; a path no form of which is short enough
// is refused with the shortest form's length.
TEST(PathPublisherTakes, ShortFormsWithinTheLimitOrTheLengthOfTheShortest) {
  const ScratchFolder scratch;
  write_file(scratch / L"plain.pub", "x");
  const std::wstring deep = make_deep_folder(scratch.path());
  write_file(deep + L"\\deep.pub", "x");
  std::wstring too_deep = scratch.path();
  // Each name, such as d1000000, has eight characters and already fits the 8.3 form, so a short
  // form saves nothing. Thirty levels of nine units add 270, whereas the 50-unit names of
  // make_deep_folder do shrink.
  for (int level = 0; level < 30; ++level) {
    too_deep += L"\\d" + std::to_wstring(1000000 + level);
    make_folder(too_deep);
  }
  write_file(too_deep + L"\\deep.pub", "x");

  EXPECT_EQ(path_publisher_takes(scratch / L"plain.pub").value(), scratch / L"plain.pub");
  // An existing file, a file not yet there whose folder alone can be shortened, and a verbatim
  // path that is short enough once its prefix is dropped.
  for (const std::wstring& path : {deep + L"\\deep.pub", deep + L"\\~tarvoke-1-1.pdf", L"\\\\?\\" + (scratch / L"plain.pub")}) {
    SCOPED_TRACE(printable(path));
    const auto taken = path_publisher_takes(path);
    ASSERT_TRUE(taken.has_value()) << taken.error().length;
    EXPECT_LE(taken->size(), publisher_path_limit);
    EXPECT_FALSE(taken->starts_with(L"\\\\?\\"));
    // The last component must come through unchanged: the two existing names already fit the 8.3
    // form, and the longer one belongs to no file, so it has no short form to be replaced by.
    EXPECT_EQ(taken->substr(file_name_start(*taken)), path.substr(file_name_start(path)));
  }
  const auto refused = path_publisher_takes(too_deep + L"\\deep.pub");
  ASSERT_FALSE(refused.has_value());
  EXPECT_GT(refused.error().length, publisher_path_limit);
}

}  // namespace
}  // namespace tarvoke::platform
