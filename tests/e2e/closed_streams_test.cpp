// tarvoke started without some of its standard streams, as `>&-` in a shell leaves it: the
// first socket it opens must not take a stream's number, or its own lines go into a server's
// channel and break the session.

#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace tarvoke::e2e {
namespace {

using ClosedStreams = EndToEnd;

TEST_F(ClosedStreams, EveryFileIsConvertedByTheFirstServerWhicheverStreamIsClosed) {
  constexpr std::size_t documents = 20;
  std::vector<std::string> sources;
  for (std::size_t i = 0; i < documents; ++i) sources.push_back(add_document("doc" + std::to_string(i) + ".pub"));
  SKIP_WITHOUT_CORPUS();
  const std::string warning =
      "warning: Publisher.Quit failed: Quit: Quit failed (injected fault). (The operation failed for an unspecified reason. (0x80004005))\n";

  struct Case {
    const char* redirection;
    bool out_open;
    bool err_open;
  };
  const Case cases[] = {
      {">&-", false, true},
      {"2>&-", true, false},
      {"<&- >&- 2>&-", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirection);
    for (const auto& source : sources) fs::remove(pdf_for(source));
    fs::remove_all(state_);
    fs::create_directories(state_);
    // The failed Quit makes the worker write to standard error while its session is open;
    // every server start after the first one crashes, so a session broken by a stray line
    // costs files instead of being hidden by a restart.
    RunOptions options = with_faults("Quit:fail;startup:crash-later");
    options.binary = "/bin/sh";
    const RunResult run =
        run_tarvoke({"-c", std::string("exec \"$0\" \"$@\" ") + c.redirection, tarvoke_binary(), folder_.string()},
                    options);

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    for (const auto& source : sources) EXPECT_TRUE(is_complete_pdf(read_file(pdf_for(source)))) << source;
    if (c.out_open) {
      EXPECT_EQ(lines_with(run.out, "OK   ").size(), documents) << run.out;
      EXPECT_EQ(lines_with(run.out, "20/20 converted, 0 failed, 0 not attempted, 0 rejected, 1 worker(s), ").size(), 1u)
          << run.out;
    }
    if (c.err_open) {
      EXPECT_EQ(run.err, warning);
    }
  }
}

}  // namespace
}  // namespace tarvoke::e2e
