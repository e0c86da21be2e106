// Damaged documents, made from real ones by truncating them and flipping bytes (from a
// fixed seed, so a failure can be replayed): each is rendered in a child process under a
// memory and time limit, and must either convert to a clean PDF or fail with its one
// line, never crash, hang, leave a partial PDF or write anything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "child_run.h"
#include "pdf_tools.h"
#include "scratch_folder.h"

namespace pubserver {
namespace {

using testing::quoted;
using testing::ScratchFolder;

const std::string corpus = TARVOKE_CORPUS;

// Documents that between them reach every part of the painter: text, tables, metafile and
// PNG pictures, the property-stream retry, the oldest and the newest formats, and each reader
// of what libmspub drops (tables of 97, fills of 98, pictures of 2.0).
const char* const originals[] = {
    "poi/Sample.pub",
    "poi/SampleNewsletter.pub",
    "poi/SampleBrochure.pub",
    "libmspub-test/8.0/test97.pub",
    "libmspub-test/8.5/pub98t1.pub",
    "libmspub-test/2.0/origami.pub",
    "libmspub-test/3.0/essaiv3.PUB",
    "libmspub-test/11.0/table-merged.pub",
    "libmspub-test/14.0/REG-TST2-pub2010.pub",
};
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer build takes several times as long per child; the plain build runs them all.
constexpr int variants_per_document = 12;
#else
constexpr int variants_per_document = 40;
#endif

std::string mutate(const std::string& original, std::mt19937& random, int kind) {
  std::string bytes = original;
  auto position = [&](size_t from) {
    return std::uniform_int_distribution<size_t>(from, bytes.size() - 1)(random);
  };
  switch (kind % 4) {
    case 0:  // truncated
      bytes.resize(position(0));
      break;
    case 1:  // a few bytes flipped anywhere, the OLE2 header and directory included
      for (int i = std::uniform_int_distribution<int>(1, 16)(random); i > 0; --i) bytes[position(0)] ^= static_cast<char>(0xff);
      break;
    case 2:  // bytes flipped behind the header, inside the streams libmspub reads
      for (int i = std::uniform_int_distribution<int>(1, 64)(random); i > 0; --i) {
        bytes[position(512)] ^= static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
      }
      break;
    case 3:  // a block overwritten with random bytes
      for (size_t start = position(512), i = 0; i < 256 && start + i < bytes.size(); ++i) {
        bytes[start + i] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
      }
      break;
  }
  return bytes;
}

TEST(HostileInput, DamagedDocumentsConvertOrFailButNeverCrashOrHang) {
  if (corpus.empty()) GTEST_SKIP() << "TARVOKE_CORPUS is not set";
  ScratchFolder folder;
  std::mt19937 random(20240613);
  int converted = 0;
  int failed = 0;
  for (const char* original_name : originals) {
    const std::string original = testing::read_file(corpus + "/" + original_name);
    ASSERT_GT(original.size(), 1024u) << original_name;
    for (int variant = 0; variant < variants_per_document; ++variant) {
      const std::string source = folder.file("variant.pub");
      const std::string target = folder.file("variant.pdf");
      testing::write_file(source, mutate(original, random, variant));
      const auto outcome = testing::run_render_child(source, target, folder.file("output.txt"), 60);
      const std::string label = std::string(original_name) + " variant " + std::to_string(variant);
      ASSERT_TRUE(outcome.exited) << label << ": ended by signal " << outcome.signal
                                  << (outcome.signal == SIGALRM ? " (hung)" : "") << "\n" << outcome.output;
      if (outcome.exit_code == 0) {
        ++converted;
        EXPECT_EQ(outcome.output, "") << label;
        const auto check = testing::run_tool("qpdf --check " + quoted(target));
        EXPECT_EQ(check.status, 0) << label << "\n" << check.output;
      } else {
        ++failed;
        EXPECT_EQ(outcome.exit_code, 1) << label << "\n" << outcome.output;
        EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1) << label << "\n" << outcome.output;
        EXPECT_FALSE(std::filesystem::exists(target)) << label << ": a failed conversion left a PDF";
      }
      std::filesystem::remove(target);
      for (const std::string& name : folder.names()) {
        ASSERT_EQ(name.find(".part-"), std::string::npos) << label << ": left " << name;
      }
    }
  }
  // Both roads must have been taken, or the variants test only one of them.
  EXPECT_GT(converted, 0);
  EXPECT_GT(failed, 0);
}

// A file far larger than the renderer's memory cap, most of it junk (a hole here, which costs
// the disk nothing): the renderer holds what it reads of the document's streams, never the
// file, so the size of the junk decides nothing.
TEST(HostileInput, JunkFarBeyondTheMemoryCapCostsNothingToRead) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's renderer runs with no memory cap";
#endif
  if (corpus.empty()) GTEST_SKIP() << "TARVOKE_CORPUS is not set";
  const std::string document = testing::read_file(corpus + "/poi/Sample.pub");
  const struct {
    const char* what;
    std::string start;  // the rest of the file's 3 GiB is a hole
    int exit_code;
    const char* said;
  } cases[] = {
      {"a real document padded", document, 0, ""},
      {"a compound file's header and nothing of Publisher's", document.substr(0, 512), 1, "is not a Publisher file"},
  };
  constexpr std::uintmax_t file_size = std::uintmax_t{3} << 30;
  constexpr rlim_t memory_cap = rlim_t{1} << 30;
  ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = folder.file("large.pub");
    const std::string target = folder.file("large.pdf");
    testing::write_file(source, c.start);
    std::filesystem::resize_file(source, file_size);
    const auto outcome = testing::run_render_child(source, target, folder.file("output.txt"), 60, memory_cap);
    ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.signal << "\n" << outcome.output;
    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.output;
    EXPECT_NE(outcome.output.find(c.said), std::string::npos) << outcome.output;
    EXPECT_EQ(std::filesystem::exists(target), c.exit_code == 0);
    std::filesystem::remove(target);
  }
}

}  // namespace
}  // namespace pubserver
