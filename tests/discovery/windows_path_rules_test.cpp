/*
 * Feeds literal paths to the four string functions of the Windows path rules and compares their
 * answers with tables written by hand. No file is touched: the one question that belongs to the
 * system, the full form of a path, goes to a callback, which the test answers from the row at
 * hand. The tests share no state and may run in any order. Each loop prints the row's path when a
 * check fails, which is how a bad row is found. Keys for comparing are tested in pairs, for
 * equality alone.
 */
#include "platform/windows_path_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvoke::platform {
namespace {

TEST(WindowsFileName, TakesTheLastComponentByWindowsRules) {
  struct Case {
    std::wstring path;
    std::optional<std::wstring> name;
  };
  // A closing separator and a closing `.` are passed over before the last component is taken, so
  // `docs\a.pub\.` still gives `a.pub`. A `..` is not resolved: `docs\a.pub\..` has no file name
  // rather than `docs`. A drive, a root, or a server with its share is a prefix and not a name,
  // even without a separator after it.
  const std::vector<Case> cases = {
      {L"C:\\docs\\Report.PUB", L"Report.PUB"},
      {L"C:/docs/a.pub", L"a.pub"},
      {L"docs\\a.pub\\", L"a.pub"},
      {L"docs\\a.pub\\.", L"a.pub"},
      {L"C:a.pub", L"a.pub"},
      {L"\\\\server\\share\\x.pub", L"x.pub"},
      {L"\\\\.\\device\\x.pub", L"x.pub"},
      {L"\\\\?\\C:\\x\\a.pub", L"a.pub"},
      {L"\\\\?\\C:\\x\\a/b.pub", L"a/b.pub"},  // only `\` separates after the verbatim prefix
      {L"docs\\a.pub\\..", std::nullopt},
      {L"..", std::nullopt},
      {L".", std::nullopt},
      {L"", std::nullopt},
      {L"C:", std::nullopt},
      {L"C:\\", std::nullopt},
      {L"\\", std::nullopt},
      {L"\\\\server\\share", std::nullopt},
      {L"\\\\server\\share\\", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto name = windows_file_name(c.path);
    // The answer is copied into an owned string so that both sides have the table's type. The test
    // on `name` comes first because an empty optional must not be dereferenced.
    EXPECT_EQ(name ? std::optional<std::wstring>(std::wstring(*name)) : std::nullopt, c.name) << c.path;
  }
}

TEST(WindowsJoin, PutsOneBackslashBetweenUnlessTheFolderEndsInASeparatorOrIsADrive) {
  struct Case {
    std::wstring folder;
    std::wstring joined;
  };
  // `C:` alone takes no backslash because `C:a.pub` is relative to the current folder of that
  // drive, while `C:\a.pub` lies in its root. Separators already in the folder stay as written, so
  // `C:/docs/` gives `C:/docs/a.pub`.
  const std::vector<Case> cases = {
      {L"C:\\docs", L"C:\\docs\\a.pub"},
      {L"C:\\docs\\", L"C:\\docs\\a.pub"},
      {L"C:/docs/", L"C:/docs/a.pub"},
      {L"C:\\", L"C:\\a.pub"},
      {L"C:", L"C:a.pub"},
      {L"docs", L"docs\\a.pub"},
      {L"\\\\server\\share", L"\\\\server\\share\\a.pub"},
  };
  for (const auto& c : cases) EXPECT_EQ(windows_join(c.folder, L"a.pub"), c.joined) << c.folder;
}

TEST(WindowsLongPathForm, KeepsShortAndVerbatimPathsAndPrefixesTheRest) {
  // 246 units plus the terminating zero is the longest a drive path may be to go as written.
  const std::wstring longest_short = L"C:\\" + std::wstring(243, L'a');
  // `C:\` is 3 units and the letters are 243, which makes 246; one letter more gives 247, the
  // first length that has to take the prefix.
  const std::wstring shortest_long = longest_short + L"a";
  const std::wstring long_tail(300, L'b');
  struct Case {
    std::wstring path;
    // Empty has two meanings: where full_path_asked is false no answer is needed, and where it is
    // true the question fails.
    std::optional<std::wstring> full_path;  // what GetFullPathNameW would answer
    std::wstring expected;
    bool full_path_asked;
  };
  // Length matters only to paths that are already absolute; relative, drive-relative and rooted
  // ones are asked about even when short. The prefix depends on the answer: a drive path gets
  // `\\?\` in front, `\\server\share` becomes `\\?\UNC\server\share`, and `\\.\device` becomes
  // `\\?\device`. A short path keeps its `..` untouched.
  const std::vector<Case> cases = {
      {L"\\\\?\\C:\\x\\" + long_tail, std::nullopt, L"\\\\?\\C:\\x\\" + long_tail, false},
      {L"\\??\\C:\\x", std::nullopt, L"\\??\\C:\\x", false},
      {L"C:\\short\\..\\a.pub", std::nullopt, L"C:\\short\\..\\a.pub", false},
      {L"C:", std::nullopt, L"C:", false},
      {L"\\\\server\\share\\a.pub", std::nullopt, L"\\\\server\\share\\a.pub", false},
      {longest_short, std::nullopt, longest_short, false},
      {shortest_long, shortest_long, L"\\\\?\\" + shortest_long, true},
      {L"docs\\a.pub", L"C:\\work\\docs\\a.pub", L"\\\\?\\C:\\work\\docs\\a.pub", true},
      {L"C:docs", L"C:\\work\\docs", L"\\\\?\\C:\\work\\docs", true},
      {L"/docs/a.pub", L"C:\\docs\\a.pub", L"\\\\?\\C:\\docs\\a.pub", true},
      {L"\\\\server\\share\\" + long_tail, L"\\\\server\\share\\" + long_tail,
       L"\\\\?\\UNC\\server\\share\\" + long_tail, true},
      {L"\\\\.\\device\\" + long_tail, L"\\\\.\\device\\" + long_tail, L"\\\\?\\device\\" + long_tail, true},
      // When the full path cannot be had, the system sees the path as written and reports on it.
      {L"docs\\a.pub", std::nullopt, L"docs\\a.pub", true},
  };
  for (const auto& c : cases) {
    bool asked = false;
    // The callback ignores the path it is handed, replies from the row and notes that it was
    // called.
    const std::wstring form = windows_long_path_form(c.path, [&](std::wstring_view) {
      asked = true;
      return c.full_path;
    });
    EXPECT_EQ(form, c.expected) << c.path;
    // The form alone cannot show this: in the last row the path comes back as written, just as it
    // would had the question never been put.
    EXPECT_EQ(asked, c.full_path_asked) << c.path;
  }
}

TEST(WindowsComparableKey, AgreesExactlyWhenTheComponentsAgree) {
  struct Case {
    std::wstring a;
    std::wstring b;
    bool same;
  };
  // Of the whole path only the drive letter is compared without regard to case; folders, servers
  // and shares keep theirs, so `C:\a` and `C:\A` differ. The kind of prefix counts as well:
  // `\\?\C:\a` and `C:\a` are unequal although both may name one file.
  const std::vector<Case> cases = {
      {L"C:\\a\\b.pub", L"c:\\a\\b.pub", true},
      {L"C:\\a\\b.pub", L"C:/a//b.pub/", true},
      {L"C:\\a\\.\\b.pub", L"C:\\a\\b.pub", true},
      {L"a\\.\\b", L"a\\b", true},
      {L"C:\\a\\b.pub", L"C:\\A\\b.pub", false},
      {L"C:\\a\\b.pub", L"D:\\a\\b.pub", false},
      {L"C:a", L"C:\\a", false},
      {L"\\a", L"a", false},
      {L".\\a", L"a", false},  // a leading `.` of a relative path counts
      {L"..\\a", L"a", false},
      {L"\\\\?\\C:\\a", L"C:\\a", false},
      {L"\\\\?\\C:\\a", L"\\\\?\\c:\\a", true},
      {L"\\\\?\\C:", L"\\\\?\\C:\\", true},
      {L"\\\\?\\C:\\a\\\\b", L"\\\\?\\C:\\a\\b", true},
      {L"\\\\?\\C:\\a\\.\\b", L"\\\\?\\C:\\a\\b", false},  // `.` counts after a verbatim prefix
      {L"\\\\?\\C:\\a/b", L"\\\\?\\C:\\a\\b", false},      // and `/` is part of a name
      {L"\\\\?\\UNC\\srv\\share\\f", L"\\\\?\\UNC\\srv\\share\\\\f", true},
      {L"\\\\?\\UNC\\srv\\share\\f", L"\\\\srv\\share\\f", false},
      {L"\\\\?\\Volume{1}\\f", L"\\\\?\\Volume{1}\\f", true},
      {L"\\\\?\\Volume{1}\\f", L"\\\\?\\Volume{2}\\f", false},
      {L"\\\\srv\\share\\f", L"//srv/share/f", true},
      {L"\\\\srv\\share", L"\\\\srv\\share\\", true},
      {L"\\\\srv\\share\\f", L"\\\\srv\\other\\f", false},
      {L"\\\\srv\\share\\f", L"\\\\SRV\\share\\f", false},
      {L"\\\\.\\pipe\\x", L"//./pipe/x", true},
      {L"\\\\.\\pipe\\x", L"\\\\srv\\pipe\\x", false},
      // A prefix's text never runs into the names after it.
      {L"\\\\srv\\share\\f", L"\\\\srv\\share\\f\\", true},
      {L"\\\\a\\b\\c", L"\\\\?\\UNC\\a\\b\\c", false},
      {L"C:\\\xD800", L"C:\\\xD800", true},  // ill-formed UTF-16 compares unit by unit
      {L"C:\\\xD800", L"C:\\\xDC00", false},
  };
  for (const auto& c : cases) {
    // Just the equality of the two keys is pinned, so the form of a key can change as long as
    // these pairs keep their answers.
    EXPECT_EQ(windows_comparable_key(c.a) == windows_comparable_key(c.b), c.same) << c.a << L" / " << c.b;
  }
}

}  // namespace
}  // namespace tarvoke::platform
