// pubserver as a program: --render, --dump, --trace, --help, and start-up errors on standard error.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

// Each test starts the real pubserver binary as a child process and judges it from outside, by its
// exit code and by what it wrote to standard output and standard error. run_pubserver does the
// work: it builds the arguments and environment, spawns the child with both streams on pipes,
// reads them to the end, then collects the exit code into a Run. The tests expect 0 for success, 1
// for work or settings that fail, and 2 for a wrong command line. Documents come from the corpus,
// and the tests that need it are skipped when there is none.
extern char** environ;

namespace {

// The defaults also stand for a child that was never started: a failed pipe or spawn leaves status
// at -1, which no test expects.
struct Run {
  int status = -1;  // the exit code, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Returns at end of file, which comes only once every write end of the pipe is closed, so the
// caller must close its own copy first. A read error ends the loop too and returns what had
// arrived. The descriptor stays open for the caller to close.
std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

// Runs pubserver with `arguments` and extra environment entries ("NAME=value").
Run run_pubserver(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
  // The program is looked for beside the test binary, so the working directory does not matter.
  const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "pubserver").string();
  // This goes before the pointers are taken: an insertion moves the strings, and pointers into
  // them would dangle.
  arguments.insert(arguments.begin(), path);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // PUBSERVER_ settings of the calling shell are dropped so that they cannot change a result;
  // those a test passes are already in the vector and stay. Inherited entries are appended after
  // them, so a lookup that takes the first match, as glibc's getenv does, finds the test's value.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with("PUBSERVER_")) continue;
    environment.emplace_back(*entry);
  }
  // Collected only after the last entry was added, for the same reason as argv.
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  Run run;
  // Close-on-exec keeps the original pipe ends out of the child. The copies that dup2 makes on
  // descriptors 1 and 2 lack that flag and survive the exec.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, and 0 when the child was started.
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned == 0) {
    run.out = read_all(out[0]);  // small outputs: reading one pipe after the other is safe
    // Standard error waits in its pipe until standard output has ended. More of it than the pipe
    // holds would block the child with its standard output still open, and neither side would go
    // on.
    run.err = read_all(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so a crash gives -1 and cannot pass for an
    // expected failure with 1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(out[0]);
  ::close(err[0]);
  return run;
}

TEST(PubserverCommandLine, RenderFailsCleanlyAndUsageErrorsAreTold) {
  tarvoke::testing_support::ScratchFolder folder;
  const auto target = folder.path() / "out.pdf";
  const auto missing = run_pubserver({"--render", (folder.path() / "gone.pub").string(), target.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(missing.err.empty());
  EXPECT_TRUE(missing.out.empty());
  EXPECT_FALSE(std::filesystem::exists(target));

  // Too few arguments, too many, an unknown option and unusable descriptors all count as usage
  // errors. Descriptor 1 is open in the child, being its output pipe, so the cases that pass it to
  // --automation-fd are about what follows it.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {}, {"--render", "only-one.pub"}, {"--dump"}, {"--dump", "one.pub", "two.pub"}, {"--trace"},
           {"--trace", "one.pub", "two.pub"}, {"--frobnicate"},
           {"--automation-fd", "999"}, {"--automation-fd", "x"}, {"--automation-fd", "1", "--folders-fd"},
           {"--automation-fd", "1", "--folders-fd", "999"}, {"--automation-fd", "1", "--folders-fd", "1"},
           {"--automation-fd", "1", "--folders", "2"}}) {
    const auto run = run_pubserver(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: pubserver"), std::string::npos);
  }
}

// A list of folders the server cannot read in full would confine it wrongly: it does not start.
TEST(PubserverCommandLine, AFolderListThatIsNoneStopsTheServerAtStartUp) {
  tarvoke::testing_support::ScratchFolder folder;
  const auto list = folder.path() / "folders";
  // The first entry announces 30 bytes but only 24 follow. In the second, the length 4 covers
  // "/tmp" and leaves a stray "w" that starts no complete entry.
  for (const std::string& bytes : {std::string("r30:/shorter-than-its-length"), std::string("r4:/tmpw")}) {
    SCOPED_TRACE(bytes);
    tarvoke::testing_support::write_file(list, bytes);
    // Inherited by the server, as the runtime's descriptor is.
    const int fd = ::open(list.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The descriptor keeps its number across the spawn, which is why the message can be compared
    // with that number below.
    const auto run = run_pubserver({"--automation-fd", "1", "--folders-fd", std::to_string(fd)});
    ::close(fd);
    // The command line itself is in order here, so the code is 1 and not the 2 of a usage error.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pubserver: the folders on descriptor " + std::to_string(fd) + " are not a list of folders\n");
    EXPECT_TRUE(run.out.empty());
  }
}

TEST(PubserverCommandLine, HelpDocumentsTheFaultSyntax) {
  const auto help = run_pubserver({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"PUBSERVER_FAULTS", "PUBSERVER_STATE", "MEMBER:EFFECT[:GLOB]", "crash-once",
                           "crash-later", "delay=MS", "noobject", "nofile", "empty"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
}

TEST(PubserverCommandLine, UnreadableSettingsStopTheServerAtStartUp) {
  // The second setting names an effect that the help lists, but this run has no PUBSERVER_STATE,
  // since an inherited one is dropped.
  for (const char* setting : {"PUBSERVER_FAULTS=Open:explode", "PUBSERVER_FAULTS=Open:crash-once",
                              "PUBSERVER_MEMORY_LIMIT_MB=lots"}) {
    SCOPED_TRACE(setting);
    const auto run = run_pubserver({"--automation-fd", "1"}, {setting});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("pubserver: "), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

TEST(PubserverCommandLine, RendersACorpusDocument) {
  const std::filesystem::path corpus = TARVOKE_CORPUS;
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  tarvoke::testing_support::ScratchFolder folder;
  // fontconfig keeps its configuration for the life of the process; LeakSanitizer builds would
  // report it at exit and turn the exit code into a failure.
  const auto suppressions = folder.path() / "lsan.supp";
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // child starts.
  std::ofstream(suppressions) << "leak:libfontconfig\n";
  const std::vector<std::string> environment = {"LSAN_OPTIONS=suppressions=" + suppressions.string()};
  const auto target = folder.path() / "Sample.pdf";
  const auto run = run_pubserver({"--render", (corpus / "poi" / "Sample.pub").string(), target.string()},
                                 environment);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "every character has a font";
  std::ifstream pdf(target, std::ios::binary);
  // If the PDF is missing or shorter than five bytes, zero bytes remain here and the comparison
  // fails.
  std::string start(5, '\0');
  pdf.read(start.data(), 5);
  EXPECT_EQ(start, "%PDF-");

  // The message of this failure is kept as the reference: --dump and --trace must report the same
  // document in exactly the same words.
  const auto old = run_pubserver({"--render", (corpus / "libmspub-test" / "1.0" / "EMPTY1.PUB").string(),
                                  (folder.path() / "old.pdf").string()},
                                 environment);
  EXPECT_EQ(old.status, 1);
  EXPECT_FALSE(old.err.empty());

  // The model of what was read: on standard output, or a failure as --render tells it.
  const auto dump = run_pubserver({"--dump", (corpus / "poi" / "Sample.pub").string()}, environment);
  EXPECT_EQ(dump.status, 0) << dump.err;
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(dump.out.rfind("page 1 page chunk:266 size ", 0), 0u) << dump.out;
  EXPECT_TRUE(dump.err.empty()) << dump.err;
  const auto unreadable = run_pubserver({"--dump", (corpus / "libmspub-test" / "1.0" / "EMPTY1.PUB").string()}, environment);
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, old.err);
  EXPECT_TRUE(unreadable.out.empty());

  // Every drawing call of its pages, on standard output, or the same failure.
  const auto trace = run_pubserver({"--trace", (corpus / "poi" / "Sample.pub").string()}, environment);
  EXPECT_EQ(trace.status, 0) << trace.err;
  // The size is A4 in points: 210 mm / 25.4 * 72 = 595.28, and 297 mm gives 841.89. The leading
  // line break means that other output must come before the first page.
  EXPECT_NE(trace.out.find("\npage 1 595.28 x 841.89\nstructure Art\n  structure Sect\n    structure P\n      structure "
                           "Span\n        text-line from "),
            std::string::npos)
      << trace.out;
  EXPECT_NE(trace.out.find("\npage 2 "), std::string::npos) << trace.out;
  EXPECT_TRUE(trace.err.empty()) << trace.err;
  const auto untraceable = run_pubserver({"--trace", (corpus / "libmspub-test" / "1.0" / "EMPTY1.PUB").string()}, environment);
  EXPECT_EQ(untraceable.status, 1);
  EXPECT_EQ(untraceable.err, old.err);
  EXPECT_TRUE(untraceable.out.empty());
}

// On a machine whose only font is FontAwesome, the document's letters have no font: the PDF is
// still written, without them, and one warning line says how many were left out.
TEST(PubserverCommandLine, CharactersNoFontHasAreToldInOneWarningLine) {
  const std::filesystem::path corpus = TARVOKE_CORPUS;
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  tarvoke::testing_support::ScratchFolder folder;
  const auto suppressions = folder.path() / "lsan.supp";
  std::ofstream(suppressions) << "leak:libfontconfig\n";
  // This configuration takes the place of the system's, so no other font folder is searched, and
  // the cache stays in the scratch folder.
  const auto fonts = folder.path() / "fonts.conf";
  std::ofstream(fonts) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                       << "  <dir>/usr/share/fonts/truetype/font-awesome</dir>\n"
                       << "  <cachedir>" << (folder.path() / "cache").string() << "</cachedir>\n</fontconfig>\n";
  const auto source = corpus / "poi" / "Sample.pub";
  const auto run = run_pubserver({"--render", source.string(), (folder.path() / "Sample.pdf").string()},
                                 {"LSAN_OPTIONS=suppressions=" + suppressions.string(), "FONTCONFIG_FILE=" + fonts.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "Sample.pdf"));
  const std::string start = "pubserver: warning: " + source.string() + ": ";
  EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
  EXPECT_NE(run.err.find(": not drawn: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" characters"), std::string::npos) << run.err;
  // Together with the prefix check, one line break shows that the warning is not repeated for each
  // character.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

}  // namespace
