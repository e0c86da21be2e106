#pragma once
// A scratch folder per test, sample documents copied from the corpus, and the checks every
// end-to-end run ends with: no server left running, no temporary file left behind.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "run_program.h"
#include "support/scratch_folder.h"

namespace tarvoke::e2e {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A complete PDF as the renderer writes it.
inline bool is_complete_pdf(const std::string& bytes) {
  return bytes.rfind("%PDF-", 0) == 0 && bytes.find("%%EOF", bytes.size() > 64 ? bytes.size() - 64 : 0) != std::string::npos;
}

class EndToEnd : public testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(pubservers_left_after(std::chrono::seconds(3)).empty()) << "a pubserver outlived its run";
    EXPECT_TRUE(temporaries().empty()) << temporaries().front();
  }

  // A real document to convert; skips the test when there is no corpus.
  std::string add_document(const std::string& name) {
    const std::string corpus = TARVOKE_CORPUS;
    const fs::path sample = fs::path(corpus) / "libmspub-test" / "9.0" / "text-format.pub";
    if (corpus.empty() || !fs::exists(sample)) {
      skipped_ = true;
      return {};
    }
    const fs::path path = folder_ / name;
    fs::create_directories(path.parent_path());
    fs::copy_file(sample, path, fs::copy_options::overwrite_existing);
    return path.string();
  }

  // A file that only looks like a Publisher document (the OLE2 signature): enough for runs in
  // which the export is never reached.
  std::string add_lookalike(const std::string& name) {
    const fs::path path = folder_ / name;
    fs::create_directories(path.parent_path());
    write_file(path, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
    return path.string();
  }

  RunOptions with_faults(const std::string& rules, unsigned workers = 1, unsigned timeout_secs = 120) const {
    RunOptions options;
    options.environment = {{"PUBSERVER_FAULTS", rules},
                           {"PUBSERVER_STATE", state_.string()},
                           {"TARVOKE_WORKERS", std::to_string(workers)},
                           {"TARVOKE_TIMEOUT_SECS", std::to_string(timeout_secs)}};
    return options;
  }

  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder_, error)) {
      if (entry.path().filename().string().rfind("~tarvoke-", 0) == 0) found.push_back(entry.path().string());
    }
    return found;
  }

  static std::string pdf_for(const std::string& source) { return fs::path(source).replace_extension(".pdf").string(); }

  testing_support::ScratchFolder scratch_;
  testing_support::ScratchFolder state_scratch_;  // outside the folder a test converts
  const fs::path folder_ = scratch_.path();
  const fs::path state_ = state_scratch_.path();
  bool skipped_ = false;
};

#define SKIP_WITHOUT_CORPUS() \
  if (skipped_) GTEST_SKIP() << "no corpus (TARVOKE_CORPUS) to take documents from"

}  // namespace tarvoke::e2e
