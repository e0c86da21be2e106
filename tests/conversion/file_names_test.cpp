/*
 * Pins the names a run derives from paths: the PDF beside a source, and the temporary, backup and
 * lock files that carry the run's token.
 */
#include "conversion/file_names.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace tarvoke {
namespace {

TEST(FileNames, TargetReplacesTheExtensionWithLowerCasePdf) {
  struct Case {
    const char* source;
    const char* target;
  };
  const Case cases[] = {
      {"/docs/Report.PUB", "/docs/Report.pdf"},
      {"/docs/a.b.pub", "/docs/a.b.pdf"},
      {"/docs/noextension", "/docs/noextension.pdf"},
      {"/docs/.pub", "/docs/.pub.pdf"},            // a leading dot starts no extension
      {"/do.cs/name", "/do.cs/name.pdf"},          // a dot in a folder name is not the file's
      {"/docs/a..pub", "/docs/a..pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(target_path_for(c.source), c.target) << c.source;
}

TEST(FileNames, TemporaryAndBackupNamesDrawFromOneCounter) {
  const std::string token = run_token();
  // A search from the end limited to position 0 can match only at the start, so the token must
  // begin with the process id and a dot.
  EXPECT_EQ(token.rfind(std::to_string(getpid()) + ".", 0), 0u) << token;
  // Drawing uses up a number: if this gives 5, the two names carry 6 and 7 and the last draw gives
  // 8, so these calls must stay in order.
  const std::uint64_t first = draw_name_number();
  EXPECT_EQ(temporary_path_for("/docs/Report.PUB"), "/docs/~tarvoke-" + token + "-" + std::to_string(first + 1) + ".pdf");
  EXPECT_EQ(backup_path_for("/docs/Report.pdf"), "/docs/~tarvoke-backup-" + token + "-" + std::to_string(first + 2) + ".pdf");
  EXPECT_EQ(draw_name_number(), first + 3);
  EXPECT_EQ(lock_path_beside("/docs/Report.pdf"), "/docs/~tarvoke-" + token + ".lock");
}

}  // namespace
}  // namespace tarvoke
