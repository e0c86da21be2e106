// The folders a client hands its server: any byte but NUL survives, and anything that is not
// exactly such a list is refused whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wire/folder_grants.h"

namespace {

using tarvoke::com::wire::decode_folder_grants;
using tarvoke::com::wire::encode_folder_grants;
using tarvoke::com::wire::FolderAccess;
using tarvoke::com::wire::FolderGrant;
using tarvoke::com::wire::max_folder_grants_size;

TEST(FolderGrants, FoldersOfAnyBytesComeBackAsTheyWent) {
  const std::vector<FolderGrant> grants = {
      {FolderAccess::read, "/"},
      {FolderAccess::read, "/home/a b/r12:/w3:"},                    // what looks like the encoding itself
      {FolderAccess::write, std::string("/x\ny\r\x01\xff\xfe/\xc3\xa9", 11)},  // control bytes, no UTF-8
      {FolderAccess::write, "/" + std::string(70'000, 'd')},        // longer than any name the system takes
  };
  const std::string bytes = encode_folder_grants(grants);
  EXPECT_EQ(decode_folder_grants(bytes), grants);
  EXPECT_EQ(encode_folder_grants({{FolderAccess::read, "/a"}, {FolderAccess::write, "/b"}}), "r2:/aw2:/b");
  EXPECT_EQ(decode_folder_grants(""), std::vector<FolderGrant>{});
}

TEST(FolderGrants, AnythingElseIsRefusedWhole) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"unknown access", "x2:/a"},
      {"no length", "r:/a"},
      {"a sign", "r+2:/a"},
      {"a leading zero", "r02:/a"},
      {"no colon", "r2/a"},
      {"longer than what follows", "r3:/a"},
      {"an empty folder", "r0:"},
      {"a relative folder", "r1:a"},
      {"a NUL in a folder", std::string("r3:/a\0b", 6)},
      {"a good grant, then trailing bytes", "r2:/a\n"},
      {"a length beyond any size", "r99999999999999999999999:/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_folder_grants(c.bytes), std::nullopt) << c.what;

  // Built piece by piece: GCC 12's optimiser warns (-Wrestrict) on "literal" + a temporary string.
  std::string too_long = "r";
  too_long += std::to_string(max_folder_grants_size);
  too_long += ":/";
  too_long.append(max_folder_grants_size - 1, 'a');
  EXPECT_EQ(decode_folder_grants(too_long), std::nullopt);
}

}  // namespace
