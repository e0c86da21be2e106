#pragma once
// What a file's attributes and reparse tag make of it, and which answer stands when the direct
// query of a path is refused. Pure: the system calls come in as callables, so every fallback can
// be tested, including those Wine never takes (it shows no reparse points and no refusals).

#include <cstdint>

#include "common/expected.h"
#include "platform/file_system.h"

namespace tarvoke::platform::win32 {

struct FileAttributes {
  std::uint32_t attributes = 0;
  std::uint32_t reparse_tag = 0;  // 0 when the object is no reparse point
};

inline constexpr std::uint32_t directory_attribute = 0x10;      // FILE_ATTRIBUTE_DIRECTORY
inline constexpr std::uint32_t reparse_point_attribute = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT
inline constexpr std::uint32_t name_surrogate_bit = 0x20000000;

inline constexpr std::uint32_t error_access_denied = 5;
inline constexpr std::uint32_t error_sharing_violation = 32;
inline constexpr std::uint32_t error_cant_access_file = 1920;

// Symbolic links, junctions and mount points are name surrogates. Other reparse points (cloud
// placeholders, deduplicated files) stand for their own data and count as what they hold.
inline bool is_link(const FileAttributes& found) {
  return (found.attributes & reparse_point_attribute) != 0 && (found.reparse_tag & name_surrogate_bit) != 0;
}

inline FileKind kind_of(const FileAttributes& found) {
  if (is_link(found)) return FileKind::link;
  return (found.attributes & directory_attribute) != 0 ? FileKind::directory : FileKind::regular;
}

using AttributeResult = Expected<FileAttributes, std::uint32_t>;

inline bool refused(const AttributeResult& result) {
  return !result && (result.error() == error_access_denied || result.error() == error_sharing_violation);
}

// The object a path names itself. `open_query()` opens the path without following a link and
// reads the attributes from the handle; `directory_entry()` reads them from the path's entry in
// its folder, which needs no access to the object itself.
template <class OpenQuery, class DirectoryEntry>
AttributeResult own_attributes(OpenQuery&& open_query, DirectoryEntry&& directory_entry) {
  AttributeResult opened = open_query();
  if (!refused(opened)) return opened;
  AttributeResult entry = directory_entry();
  return entry ? entry : opened;
}

// The object reached when links are followed. `open_query()` opens the path following links.
// The folder entry describes the link itself, so it stands in only for what is no link; and a
// target the system cannot reach for this kind of object is taken as the object itself, unless
// that is a link.
template <class OpenQuery, class DirectoryEntry, class OwnAttributes>
AttributeResult target_attributes(OpenQuery&& open_query, DirectoryEntry&& directory_entry,
                                  OwnAttributes&& own) {
  AttributeResult opened = open_query();
  if (opened) return opened;
  if (refused(opened)) {
    AttributeResult entry = directory_entry();
    if (entry && !is_link(*entry)) return entry;
    return opened;
  }
  if (opened.error() == error_cant_access_file) {
    AttributeResult itself = own();
    if (itself && !is_link(*itself)) return itself;
  }
  return opened;
}

}  // namespace tarvoke::platform::win32
