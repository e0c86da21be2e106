/*
 * Works on the text of Windows paths alone. parse splits a path into its prefix, root and names,
 * and the file-name and comparison-key functions read that result; joining and the long-path
 * functions look at the text directly. The parsed parts are views into the caller's path, so they
 * are valid only as long as that text is.
 */
#include "platform/windows_path_rules.h"

#include <vector>

#include "common/ascii.h"

namespace tarvoke::platform {

namespace {

// The values are written as the first unit of a comparable key, so they must stay distinct.
enum class PrefixForm : wchar_t {
  none = L'n',
  drive = L'd',
  unc = L'u',
  device = L'v',
  verbatim = L'V',
  verbatim_drive = L'D',
  verbatim_unc = L'U',
};

struct PathParts {
  PrefixForm form = PrefixForm::none;
  std::wstring_view first;   // drive letter, server, device name or verbatim name
  std::wstring_view second;  // share
  bool has_root = false;
  std::vector<std::wstring_view> names;
};

bool is_separator(wchar_t unit) { return unit == L'\\' || unit == L'/'; }

bool is_ascii_letter(wchar_t unit) {
  return (unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z');
}

bool starts_with_drive(std::wstring_view text) {
  return text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == L':';
}

bool starts_with_two_separators(std::wstring_view text) {
  return text.size() >= 2 && is_separator(text[0]) && is_separator(text[1]);
}

// Takes text up to the next separator off the front of `rest`, and that separator with it.
std::wstring_view take_component(std::wstring_view& rest, bool verbatim) {
  // With "a/b\c" the component is "a" in an ordinary path but "a/b" in a verbatim one, where a
  // slash is part of the name.
  std::size_t end = 0;
  while (end < rest.size() && !(verbatim ? rest[end] == L'\\' : is_separator(rest[end]))) ++end;
  const std::wstring_view component = rest.substr(0, end);
  // Without a separator the whole rest is taken, so loops that run until it is empty come to an
  // end.
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return component;
}

PathParts parse(std::wstring_view path) {
  PathParts parts;
  std::wstring_view rest = path;
  bool verbatim = false;
  // Tested before the two-separator case, which would otherwise take this prefix for a share.
  if (rest.starts_with(L"\\\\?\\")) {
    verbatim = true;
    rest.remove_prefix(4);
    if (rest.starts_with(L"UNC\\")) {
      rest.remove_prefix(4);
      parts.form = PrefixForm::verbatim_unc;
      parts.first = take_component(rest, true);
      parts.second = take_component(rest, true);
    } else if (starts_with_drive(rest) && (rest.size() == 2 || rest[2] == L'\\')) {
      parts.form = PrefixForm::verbatim_drive;
      parts.first = rest.substr(0, 1);
      rest.remove_prefix(2);
    } else {
      // "\\?\C:a" lands here as well: no backslash follows the colon, so the first part is "C:a"
      // and not a drive.
      parts.form = PrefixForm::verbatim;
      parts.first = take_component(rest, true);
    }
    parts.has_root = true;
  } else if (starts_with_two_separators(rest)) {
    rest.remove_prefix(2);
    if (rest.size() >= 2 && rest[0] == L'.' && is_separator(rest[1])) {
      rest.remove_prefix(2);
      parts.form = PrefixForm::device;
      parts.first = take_component(rest, false);
    } else {
      parts.form = PrefixForm::unc;
      parts.first = take_component(rest, false);
      parts.second = take_component(rest, false);
    }
    parts.has_root = true;
  } else if (starts_with_drive(rest)) {
    parts.form = PrefixForm::drive;
    parts.first = rest.substr(0, 1);
    rest.remove_prefix(2);
    // "C:a" has no root and is relative to the drive's current folder. The root separator stays in
    // the rest, where the loop below drops it as an empty name.
    parts.has_root = !rest.empty() && is_separator(rest[0]);
  } else {
    parts.has_root = !rest.empty() && is_separator(rest[0]);
  }

  // Only a relative path keeps a leading `.`: "./a" is not "a" to a reader of the text, while
  // "C:\a\.\b" is "C:\a\b".
  bool first_name = true;
  while (!rest.empty()) {
    const std::wstring_view name = take_component(rest, verbatim);
    const bool keeps_dot = verbatim || (first_name && !parts.has_root);
    first_name = false;
    // Doubled and trailing separators give empty names, so "C:\a\\b\" yields just "a" and "b".
    // ".." is kept, since nothing is resolved here.
    if (name.empty() || (name == L"." && !keeps_dot)) continue;
    parts.names.push_back(name);
  }
  return parts;
}

}  // namespace

std::optional<std::wstring_view> windows_file_name(std::wstring_view path) {
  const PathParts parts = parse(path);
  if (parts.names.empty()) return std::nullopt;
  const std::wstring_view last = parts.names.back();
  // A "." gets this far when it was kept, as in the path "." alone; "a\." has already lost it and
  // gives "a".
  if (last == L"." || last == L"..") return std::nullopt;
  return last;
}

std::wstring windows_join(std::wstring_view folder, std::wstring_view name) {
  std::wstring joined(folder);
  const bool ends_in_separator = !folder.empty() && is_separator(folder.back());
  const bool drive_alone = folder.size() == 2 && starts_with_drive(folder);
  if (!ends_in_separator && !drive_alone) joined += L'\\';
  joined += name;
  return joined;
}

bool windows_is_verbatim(std::wstring_view path) {
  return path.starts_with(L"\\\\?\\") || path.starts_with(L"\\??\\");
}

bool windows_goes_as_written(std::wstring_view path) {
  if (windows_is_verbatim(path)) return true;
  // "C:a" fails this test because it depends on the drive's current folder and must be made
  // absolute first.
  const bool drive_path = starts_with_drive(path) && (path.size() == 2 || is_separator(path[2]));
  if (!drive_path && !starts_with_two_separators(path)) return false;
  // The added one is the terminating zero: 246 units still pass, 247 do not.
  return path.size() + 1 < 248;
}

std::wstring windows_verbatim_from_full(std::wstring_view full_path) {
  if (windows_is_verbatim(full_path)) return std::wstring(full_path);
  if (starts_with_two_separators(full_path)) {
    const std::wstring_view rest = full_path.substr(2);
    if (rest.size() >= 2 && rest[0] == L'.' && is_separator(rest[1])) {
      // "\\.\COM1" becomes "\\?\COM1".
      return L"\\\\?\\" + std::wstring(rest.substr(2));
    }
    // "\\server\share\a" becomes "\\?\UNC\server\share\a".
    return L"\\\\?\\UNC\\" + std::wstring(rest);
  }
  if (starts_with_drive(full_path)) return L"\\\\?\\" + std::wstring(full_path);
  // Text with neither a drive nor two leading separators has no verbatim form here and is returned
  // as it came.
  return std::wstring(full_path);
}

// "c:/a/./b" and "C:\a\b\" both give "d\C\r\a\b", while "C:a\b" gives "d\C\-\a\b".
std::wstring windows_comparable_key(std::wstring_view path) {
  const PathParts parts = parse(path);
  // `\` cannot occur inside any part or name (it separates them in every form), and the form
  // fixes how many prefix parts follow, so this text is unambiguous.
  std::wstring key(1, static_cast<wchar_t>(parts.form));
  switch (parts.form) {
    case PrefixForm::none:
      break;
    case PrefixForm::drive:
    case PrefixForm::verbatim_drive: {
      key += L'\\';
      // The index is in range, since parse sets both drive forms only with a one-letter first
      // part.
      key += ascii_upper(parts.first[0]);
      break;
    }
    case PrefixForm::device:
    case PrefixForm::verbatim:
      key += L'\\';
      key += parts.first;
      break;
    case PrefixForm::unc:
    case PrefixForm::verbatim_unc:
      key += L'\\';
      key += parts.first;
      key += L'\\';
      key += parts.second;
      break;
  }
  // Written in both cases, so the marker has a fixed place and a first name "r" cannot be taken
  // for a root.
  key += parts.has_root ? L"\\r" : L"\\-";
  for (const std::wstring_view name : parts.names) {
    key += L'\\';
    key += name;
  }
  return key;
}

}  // namespace tarvoke::platform
