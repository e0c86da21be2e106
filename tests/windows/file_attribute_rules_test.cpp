// What attributes and reparse tags make of an object, and which answer stands when the direct
// query is refused: the cases Wine cannot stage (it shows no reparse points and no refusals).
#include "platform/win32/file_attribute_rules.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvoke::platform::win32 {
namespace {

constexpr std::uint32_t symlink_tag = 0xA000000C;      // IO_REPARSE_TAG_SYMLINK
constexpr std::uint32_t mount_point_tag = 0xA0000003;  // IO_REPARSE_TAG_MOUNT_POINT (junctions)
constexpr std::uint32_t cloud_tag = 0x9000001A;        // a cloud-files placeholder
constexpr std::uint32_t dedup_tag = 0x80000013;        // a deduplicated file
constexpr std::uint32_t plain_file = 0x20;             // FILE_ATTRIBUTE_ARCHIVE
constexpr std::uint32_t hidden_system = 0x2 | 0x4;

TEST(FileAttributeRules, KindFromAttributesAndTag) {
  const struct {
    std::uint32_t attributes;
    std::uint32_t tag;
    FileKind kind;
  } cases[] = {
      {plain_file, 0, FileKind::regular},
      {directory_attribute, 0, FileKind::directory},
      {directory_attribute | hidden_system, 0, FileKind::directory},
      {reparse_point_attribute | plain_file, symlink_tag, FileKind::link},
      {reparse_point_attribute | directory_attribute, symlink_tag, FileKind::link},
      {reparse_point_attribute | directory_attribute, mount_point_tag, FileKind::link},
      // Not name surrogates: they count as what they hold.
      {reparse_point_attribute | plain_file, cloud_tag, FileKind::regular},
      {reparse_point_attribute | directory_attribute, cloud_tag, FileKind::directory},
      {reparse_point_attribute | plain_file, dedup_tag, FileKind::regular},
      // What Wine reports for a Linux link to a folder: the reparse bit with tag 0.
      {reparse_point_attribute | directory_attribute, 0, FileKind::directory},
      // A stale tag without the reparse bit means nothing.
      {directory_attribute, symlink_tag, FileKind::directory},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kind_of(FileAttributes{c.attributes, c.tag}), c.kind) << std::hex << c.attributes << " " << c.tag;
  }
}

// A query answered from a script, which records that it was asked.
struct Scripted {
  AttributeResult answer;
  int calls = 0;
  AttributeResult operator()() {
    ++calls;
    return answer;
  }
};

AttributeResult failing(std::uint32_t code) { return unexpected(code); }

const FileAttributes file{plain_file, 0};
const FileAttributes folder{directory_attribute, 0};
const FileAttributes link_to_folder{reparse_point_attribute | directory_attribute, symlink_tag};

std::uint32_t code_of(const AttributeResult& result) { return result ? 0 : result.error(); }

TEST(FileAttributeRules, OwnAttributesFallBackToTheFolderEntryOnlyWhenAccessIsRefused) {
  const struct {
    AttributeResult opened;
    AttributeResult entry;
    bool entry_asked;
    std::uint32_t error;  // 0: the answer is `expected`
    FileAttributes expected;
  } cases[] = {
      {file, failing(2), false, 0, file},
      {failing(2), file, false, 2, {}},
      {failing(3), file, false, 3, {}},
      {failing(error_access_denied), folder, true, 0, folder},
      {failing(error_sharing_violation), link_to_folder, true, 0, link_to_folder},
      // When the entry cannot be read either, the refusal stands, not the entry's error.
      {failing(error_access_denied), failing(2), true, error_access_denied, {}},
      {failing(error_sharing_violation), failing(5), true, error_sharing_violation, {}},
  };
  for (const auto& c : cases) {
    Scripted opened{c.opened};
    Scripted entry{c.entry};
    const AttributeResult result = own_attributes(std::ref(opened), std::ref(entry));
    EXPECT_EQ(entry.calls, c.entry_asked ? 1 : 0);
    EXPECT_EQ(code_of(result), c.error);
    if (result && c.error == 0) {
      EXPECT_EQ(result->attributes, c.expected.attributes);
    }
  }
}

TEST(FileAttributeRules, TargetAttributesRefuseALinkFromTheFolderEntryAndUseTheObjectWhenTheTargetIsOutOfReach) {
  const struct {
    const char* name;
    AttributeResult opened;
    AttributeResult entry;
    AttributeResult own;
    std::uint32_t error;
    FileAttributes expected;
  } cases[] = {
      {"target read", folder, failing(2), failing(2), 0, folder},
      {"refused, entry no link", failing(error_access_denied), file, failing(2), 0, file},
      {"refused, entry is a link", failing(error_access_denied), link_to_folder, folder, error_access_denied, {}},
      {"refused, entry unreadable", failing(error_sharing_violation), failing(3), file, error_sharing_violation, {}},
      {"cannot access, object no link", failing(error_cant_access_file), failing(2), file, 0, file},
      {"cannot access, object a link", failing(error_cant_access_file), failing(2), link_to_folder,
       error_cant_access_file, {}},
      {"cannot access, object unreadable", failing(error_cant_access_file), failing(2), failing(5),
       error_cant_access_file, {}},
      {"other error", failing(2), file, file, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted opened{c.opened};
    Scripted entry{c.entry};
    Scripted own{c.own};
    const AttributeResult result = target_attributes(std::ref(opened), std::ref(entry), std::ref(own));
    EXPECT_EQ(code_of(result), c.error);
    if (result && c.error == 0) {
      EXPECT_EQ(result->attributes, c.expected.attributes);
    }
  }
}

}  // namespace
}  // namespace tarvoke::platform::win32
