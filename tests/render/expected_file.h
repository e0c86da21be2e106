#pragma once
// Expected text (a dump, a trace) kept as a file under tests/render/expected/ and compared
// whole. TARVOKE_UPDATE_EXPECTED=1 writes what was made instead, for a change meant to alter
// it; the difference is then read in the commit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace pubserver::testing {

inline void expect_as_file(const std::string& actual, const std::string& name) {
  const std::string path = std::string(TARVOKE_EXPECTED_DIR) + "/" + name;
  if (const char* update = std::getenv("TARVOKE_UPDATE_EXPECTED"); update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path << " is missing; TARVOKE_UPDATE_EXPECTED=1 writes it from:\n" << actual;
  std::ostringstream expected;
  expected << file.rdbuf();
  EXPECT_EQ(actual, expected.str()) << "differs from " << path;
}

}  // namespace pubserver::testing
