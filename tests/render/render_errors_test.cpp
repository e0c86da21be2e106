// Documents that cannot be converted: each failure says what is wrong, and nothing is
// left at the target or beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "render/render.h"
#include "scratch_folder.h"

namespace pubserver {
namespace {

using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

// Gives the renderer sources it must refuse and checks what the caller is left with: a false
// result, a message that holds both the source's path and the reason, and no output. The first
// test runs its bad sources in one folder against one target name. The second puts a file at the
// target beforehand and expects its bytes unchanged.
TEST(RenderErrors, UnreadableSourcesFailWithTheirReason) {
  struct Case {
    const char* name;
    const char* expected;  // part of the message
  };
  // missing.pub is the one name not created below, so its message has to come from the failed
  // lookup.
  const Case cases[] = {
      {"missing.pub", "No such file or directory"},
      {"folder.pub", "not a regular file"},
      {"empty.pub", "is not a Publisher file"},
      {"text.pub", "is not a Publisher file"},
      {"ole-header-only.pub", "is not a Publisher file"},
  };
  ScratchFolder folder;
  std::filesystem::create_directory(folder.file("folder.pub"));
  write_file(folder.file("empty.pub"), "");
  write_file(folder.file("text.pub"), "Dear reader, this is a letter, not a publication.\n");
  // The OLE2 signature and nothing behind it.
  write_file(folder.file("ole-header-only.pub"), std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + std::string(504, '\0'));

  for (const Case& c : cases) {
    const std::string source = folder.file(c.name);
    const std::string target = folder.file("out.pdf");
    const auto result = render_pub_to_pdf(source, target);
    // Ends the test on a success, since the next lines read result.error(), which needs a failed
    // result.
    ASSERT_FALSE(result) << c.name;
    EXPECT_NE(result.error().find(source), std::string::npos) << result.error();
    EXPECT_NE(result.error().find(c.expected), std::string::npos) << result.error();
    EXPECT_FALSE(std::filesystem::exists(target)) << c.name;
  }
  // One look after the last case covers them all, because they share the folder.
  for (const std::string& name : folder.names()) EXPECT_EQ(name.find(".part-"), std::string::npos) << name;
}

TEST(RenderErrors, AFailureLeavesAnExistingFileAtTheTargetAlone) {
  ScratchFolder folder;
  write_file(folder.file("bad.pub"), "not a publication");
  write_file(folder.file("out.pdf"), "an earlier PDF");
  EXPECT_FALSE(render_pub_to_pdf(folder.file("bad.pub"), folder.file("out.pdf")));
  EXPECT_EQ(read_file(folder.file("out.pdf")), "an earlier PDF");
}

}  // namespace
}  // namespace pubserver
