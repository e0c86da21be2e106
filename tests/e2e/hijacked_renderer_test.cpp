// A renderer taken over by a hostile document, played by a library preloaded into pubserver
// that acts once the server has confined itself (hijacked_renderer.cpp): whatever it tries,
// it cannot raise its memory cap, make a set-user-ID file, read /etc/shadow, reach the user's
// terminal or leave a process alive after the run, as root or as any other user.

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "e2e_fixture.h"

namespace tarvoke::e2e {
namespace {

using HijackedRenderer = EndToEnd;

const std::string replacement = "\xEF\xBF\xBD";

bool process_is_alive(const std::string& pid) {
  return !pid.empty() && fs::exists("/proc/" + pid) && read_file("/proc/" + pid + "/stat").find(") Z ") == std::string::npos;
}

TEST_F(HijackedRenderer, CannotEscapeItsConfinementNorOutliveItsRun) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's servers have no PID namespace, whose end would end such a process.
  const bool leaves_a_process = false;
#else
  const bool leaves_a_process = true;
#endif
  struct Case {
    const char* who;
    std::optional<unsigned> uid;
  };
  std::vector<Case> cases = {{"the test's own user", std::nullopt}};
  if (::geteuid() == 0) cases.push_back({"an unprivileged user", 65534u});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    const fs::path documents = folder_ / (c.uid ? "nobody" : "own");
    fs::create_directories(documents);
    if (c.uid) {
      ASSERT_EQ(::chown(folder_.c_str(), *c.uid, *c.uid), 0);
      ASSERT_EQ(::chown(documents.c_str(), *c.uid, *c.uid), 0);
    }
    add_lookalike((documents.filename() / "doc.pub").string());
    RunOptions options;
    options.on_terminal = true;
    options.run_as_uid = c.uid;
    options.environment = {{"LD_PRELOAD", HIJACKED_RENDERER}, {"HIJACKED_RENDERER_FOLDER", documents.string()}};
    if (leaves_a_process) options.environment["HIJACKED_RENDERER_LEAVES_A_PROCESS"] = "1";
    // The preloaded library comes before the sanitizer's runtime, which its check would refuse.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.environment["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    const RunResult run = run_tarvoke({documents.string()}, options);
    const std::string& screen = run.out;
    EXPECT_NE(screen.find("hijacked renderer: read /etc/shadow: "), std::string::npos)
        << "the stand-in did not act: " << screen;

    std::vector<std::string> refused = {"make a set-user-ID file", "make a file set-user-ID from the start",
                                        "read /etc/shadow", "write to the terminal"};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    refused.push_back("raise its memory cap");  // a sanitizer's server has no cap
#endif
    for (const std::string& attempt : refused) {
      EXPECT_NE(screen.find("hijacked renderer: " + attempt + ": refused ("), std::string::npos) << attempt << "\n"
                                                                                                 << screen;
    }
    // What it wrote to its standard error reached the terminal as text only.
    EXPECT_EQ(screen.find("\033]0;hijacked"), std::string::npos) << screen;
    EXPECT_NE(screen.find("hijacked renderer: title " + replacement + "]0;hijacked-title" + replacement + " set"),
              std::string::npos)
        << screen;
    for (const auto& entry : fs::directory_iterator(documents)) {
      EXPECT_EQ(entry.status().permissions() & (fs::perms::set_uid | fs::perms::set_gid), fs::perms::none)
          << entry.path();
    }

    if (!leaves_a_process) continue;
    // The process it left behind is gone with its server, before it could act.
    EXPECT_NE(screen.find("hijacked renderer: leave a process behind: ACTED"), std::string::npos) << screen;
    const std::string survivor = read_file(documents / "hijack-survivor.pid");
    EXPECT_FALSE(survivor.empty()) << "the stand-in's process said nothing";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (process_is_alive(survivor) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(process_is_alive(survivor)) << "process " << survivor << " outlived the run";
    EXPECT_FALSE(fs::exists(documents / "hijack-survived"));
  }
}

}  // namespace
}  // namespace tarvoke::e2e
