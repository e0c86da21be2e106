// How the PDF reaches its target. Through a temporary name, the target is someone's file and
// only a complete PDF replaces it; in place, the target is a caller's own temporary name and
// nothing else is ever created, so a server killed half-way leaves no name the caller does not
// know of.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "render/pdf/pdf_file.h"
#include "scratch_folder.h"

namespace pubserver {
namespace {

using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

std::vector<std::string> sorted_names(const ScratchFolder& folder) {
  auto names = folder.names();
  std::sort(names.begin(), names.end());
  return names;
}

void draw_one_page(PdfFile& pdf) {
  pdf.begin_page(612, 792);
  pdf.end_page();
}

TEST(TargetWrite, InPlaceCreatesNoOtherNameAtAnyMoment) {
  ScratchFolder folder;
  const std::string target = folder.file("~caller-temporary.pdf");
  auto pdf = PdfFile::create(target, true);
  ASSERT_TRUE(pdf) << pdf.error();
  draw_one_page(**pdf);
  EXPECT_EQ(sorted_names(folder), std::vector<std::string>{"~caller-temporary.pdf"});
  ASSERT_TRUE((*pdf)->commit());
  EXPECT_EQ(sorted_names(folder), std::vector<std::string>{"~caller-temporary.pdf"});
  EXPECT_EQ(read_file(target).rfind("%PDF-", 0), 0U);
}

TEST(TargetWrite, InPlaceDropsItsFileWhenNotCommitted) {
  ScratchFolder folder;
  {
    auto pdf = PdfFile::create(folder.file("out.pdf"), true);
    ASSERT_TRUE(pdf) << pdf.error();
    draw_one_page(**pdf);
  }
  EXPECT_TRUE(folder.names().empty());
}

TEST(TargetWrite, InPlaceNeverWritesThroughANameThatAlreadyExists) {
  ScratchFolder folder;
  write_file(folder.file("elsewhere.pdf"), "someone's file");
  std::filesystem::create_symlink(folder.file("elsewhere.pdf"), folder.file("out.pdf"));
  EXPECT_FALSE(PdfFile::create(folder.file("out.pdf"), true));
  EXPECT_EQ(read_file(folder.file("elsewhere.pdf")), "someone's file");
}

TEST(TargetWrite, ThroughATemporaryTheTargetAppearsOnlyWhenComplete) {
  ScratchFolder folder;
  write_file(folder.file("out.pdf"), "an earlier PDF");
  auto pdf = PdfFile::create(folder.file("out.pdf"));
  ASSERT_TRUE(pdf) << pdf.error();
  draw_one_page(**pdf);
  EXPECT_EQ(read_file(folder.file("out.pdf")), "an earlier PDF");
  ASSERT_TRUE((*pdf)->commit());
  EXPECT_EQ(sorted_names(folder), std::vector<std::string>{"out.pdf"});
  EXPECT_EQ(read_file(folder.file("out.pdf")).rfind("%PDF-", 0), 0U);
}

}  // namespace
}  // namespace pubserver
