// Whole runs of tarvoke against pubserver, with faults injected where a test needs a server
// that hangs, dies or fails.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace tarvoke::e2e {
namespace {

using Conversion = EndToEnd;

// The size alone must decide, so a file with only the look of a document will do and no corpus is
// needed.
TEST_F(Conversion, ADocumentLargerThanTheServerCanHoldFailsAtOnceNamingItsSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer build's server has no memory cap";
#endif
  // Sparse: 3 GiB that take no room, behind a Publisher file's signature.
  const std::string huge = add_lookalike("huge.pub");
  // The shift is done in uintmax_t because 3 << 30 does not fit a 32-bit int. It gives the
  // 3221225472 bytes named in the message below.
  fs::resize_file(huge, std::uintmax_t{3} << 30);
  RunOptions options;
  options.environment = {{"TARVOKE_WORKERS", "1"}};
  const RunResult run = run_tarvoke({huge}, options);
  EXPECT_EQ(run.exit_code, 1);
  // Under the default cap of 2048 MiB the server holds documents of up to half of it.
  const auto failed = lines_with(run.out, "FAIL " + huge + " (open failed: ");
  // Must stop the test on a mismatch, as failed[0] is read next. The limit in the message is half
  // of 2048 MiB: 1024 * 1048576 = 1073741824 bytes.
  ASSERT_EQ(failed.size(), 1u) << run.out;
  EXPECT_NE(failed[0].find("huge.pub is too large to open: 3221225472 bytes, more than the 1073741824 bytes this "
                           "server can hold."),
            std::string::npos)
      << failed[0];
}

// Also covers an upper-case extension: sub/B.PUB must become B.pdf, with the case of its stem
// kept.
TEST_F(Conversion, ConvertsAFolderAndReplacesExistingPdfsThroughABackup) {
  const std::string a = add_document("a.pub");
  const std::string b = add_document("sub/B.PUB");
  const std::string c = add_document("c.pub");
  SKIP_WITHOUT_CORPUS();
  write_file(pdf_for(c), "%PDF-old");

  // In the first round only c has a PDF in the way; in the second all three targets exist and must
  // be replaced.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    RunOptions options;
    options.environment = {{"TARVOKE_WORKERS", "2"}};
    const RunResult run = run_tarvoke({folder_.string()}, options);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(lines_with(run.out, "OK   ").size(), 3u) << run.out;
    EXPECT_EQ(lines_with(run.out, "OK   " + (folder_ / "sub" / "B.pdf").string()).size(), 1u) << run.out;
    EXPECT_EQ(lines_with(run.out, "3/3 converted, 0 failed, 0 not attempted, 0 rejected, 2 worker(s), ").size(), 1u);
    // A run without failures ends without waiting for a key.
    EXPECT_EQ(run.out.find("Press Enter"), std::string::npos);
    for (const auto& source : {a, b, c}) EXPECT_TRUE(is_complete_pdf(read_file(pdf_for(source)))) << source;
    // Neither round may leave a temporary or a backup behind.
    EXPECT_TRUE(temporaries().empty());
  }
}

TEST_F(Conversion, ANameThatIsNotUtf8IsConvertedUnderTheSameBytes) {
  // The byte E9 followed by a space is not valid UTF-8, so any conversion of the name to text and
  // back would change it.
  const std::string latin1 = add_document("caf\xE9 menu.pub");  // written by an old Latin-1 system
  SKIP_WITHOUT_CORPUS();
  const RunResult run = run_tarvoke({latin1});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(is_complete_pdf(read_file(folder_ / "caf\xE9 menu.pdf")));
  // Only the printed line differs from the name on disk: the bad byte is shown as U+FFFD.
  EXPECT_EQ(lines_with(run.out, "OK   " + folder_.string() + "/caf\xEF\xBF\xBD menu.pdf").size(), 1u) << run.out;
}

// Two workers, so that one can be held up by stuck.pub while the other converts the rest. The last
// argument of with_faults is the export timeout in seconds that the messages name.
TEST_F(Conversion, AServerThatHangsIsKilledRetriedThreeTimesAndTheFileGivenUp) {
  const std::string stuck = add_document("stuck.pub");
  for (const char* name : {"a.pub", "b.pub", "c.pub"}) add_document(name);
  SKIP_WITHOUT_CORPUS();
  const RunResult run = run_tarvoke({folder_.string()}, with_faults("ExportAsFixedFormat:hang:stuck.pub", 2, 5));

  EXPECT_EQ(run.exit_code, 1);
  // One first attempt and three retries make four timeouts.
  EXPECT_EQ(lines_with(run.err, ": export timed out after 5s; killed its Publisher").size(), 4u) << run.err;
  for (const char* count : {"(1/3)", "(2/3)", "(3/3)"}) {
    EXPECT_EQ(lines_with(run.err, "Publisher session killed after timeout; restarting and retrying " + stuck + " " + count).size(), 1u)
        << run.err;
  }
  EXPECT_EQ(lines_with(run.out, "FAIL " + stuck + " (timed out; export failed: ExportAsFixedFormat: ").size(), 1u) << run.out;
  // The worker that used up its restarts stops. The remaining files must still be converted, which
  // the three OK lines below show.
  EXPECT_EQ(lines_with(run.err, ": restart limit (3) reached for this file; retiring").size(), 1u);
  EXPECT_EQ(lines_with(run.out, "OK   ").size(), 3u) << run.out;
  EXPECT_EQ(lines_with(run.out, "3/4 converted, 1 failed, 0 not attempted, 0 rejected, 2 worker(s)").size(), 1u) << run.out;
  EXPECT_FALSE(fs::exists(pdf_for(stuck)));
  EXPECT_TRUE(run.out.ends_with("Press Enter to exit...\n"));
}

// Only one crash is injected, so the first retry must succeed and the file must not count as
// failed.
TEST_F(Conversion, AServerThatCrashesOnceIsRestartedAndTheFileConverted) {
  const std::string doc = add_document("doc.pub");
  SKIP_WITHOUT_CORPUS();
  const RunResult run = run_tarvoke({doc}, with_faults("Open:crash-once"));
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(lines_with(run.err, "worker 1: Publisher session disconnected; restarting and retrying " + doc + " (1/3)").size(), 1u)
      << run.err;
  // Searched without the file's name, so that a second restart for whatever reason would be
  // noticed.
  EXPECT_EQ(lines_with(run.err, "restarting").size(), 1u);
  EXPECT_EQ(lines_with(run.out, "OK   " + pdf_for(doc)).size(), 1u) << run.out;
}

TEST_F(Conversion, FileFailuresKeepTheSessionForTheNextFile) {
  // One worker: the files after a failure are converted by the same server, without a restart.
  const std::string none = add_document("none.pub");
  const std::string zero = add_document("zero.pub");
  const std::string bad = add_document("bad.pub");
  const std::string good = add_document("good.pub");
  SKIP_WITHOUT_CORPUS();
  // The operands are listed one by one, with the sound document after the three that fail.
  const RunResult run = run_tarvoke(
      {none, zero, bad, good},
      with_faults("ExportAsFixedFormat:nofile:none.pub;ExportAsFixedFormat:empty:zero.pub;ExportAsFixedFormat:fail:bad.pub"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(lines_with(run.out, "FAIL " + none + " (export reported success but wrote no PDF)").size(), 1u) << run.out;
  // An empty file is reported in the same words as a missing one: the server's success is not
  // believed without content.
  EXPECT_EQ(lines_with(run.out, "FAIL " + zero + " (export reported success but wrote no PDF)").size(), 1u) << run.out;
  EXPECT_EQ(lines_with(run.out, "FAIL " + bad + " (export failed: ExportAsFixedFormat: ").size(), 1u) << run.out;
  EXPECT_EQ(lines_with(run.out, "OK   " + pdf_for(good)).size(), 1u) << run.out;
  // These failures belong to the files, not to the server, so none may cost a restart.
  EXPECT_EQ(run.err.find("restarting"), std::string::npos) << run.err;
  for (const auto& failed : {none, zero, bad}) EXPECT_FALSE(fs::exists(pdf_for(failed)));
}

// A failed Close is taken for a lost session, so the file is retried three times, and the PDF is
// given up even though its export succeeded.
TEST_F(Conversion, ACloseThatFailsAfterAGoodExportKeepsNoPdf) {
  const std::string doc = add_document("doc.pub");
  SKIP_WITHOUT_CORPUS();
  const RunResult run = run_tarvoke({doc}, with_faults("Close:fail"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(lines_with(run.err, "Publisher session disconnected; restarting and retrying " + doc).size(), 3u) << run.err;
  EXPECT_EQ(lines_with(run.out, "FAIL " + doc + " (exported, but Close failed: Close: ").size(), 1u) << run.out;
  EXPECT_FALSE(fs::exists(pdf_for(doc)));
}

// The fault answers Open itself, so the document's content does not matter and a lookalike is
// enough.
TEST_F(Conversion, AnOpenThatReturnsNoObjectFails) {
  const std::string doc = add_lookalike("doc.pub");
  const RunResult run = run_tarvoke({doc}, with_faults("Open:noobject"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(lines_with(run.out, "FAIL " + doc + " (open failed: Open returned no object: ").size(), 1u) << run.out;
  // The server answered, if wrongly, so the session is kept and the file is not retried.
  EXPECT_EQ(run.err.find("restarting"), std::string::npos) << run.err;
}

// Being busy is neither a failure nor a lost session: the calls are repeated until they are taken.
TEST_F(Conversion, AServerBusyAfterItStartsIsAskedAgainUntilItTakesTheCalls) {
  std::vector<std::string> sources;
  for (const char* name : {"a.pub", "b.pub", "c.pub", "d.pub"}) sources.push_back(add_document(name));
  SKIP_WITHOUT_CORPUS();
  const RunResult run = run_tarvoke({folder_.string()}, with_faults("startup:busy=3000"));
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(lines_with(run.out, "4/4 converted, 0 failed, 0 not attempted, 0 rejected, 1 worker(s), ").size(), 1u)
      << run.out;
  // The waiting must leave no trace: a warning or a restart would show up here.
  EXPECT_EQ(run.err, "");
  for (const auto& source : sources) EXPECT_TRUE(is_complete_pdf(read_file(pdf_for(source)))) << source;
}

// If macros cannot be switched off, the worker must give up before it opens anything.
TEST_F(Conversion, NoDocumentIsOpenedWhileMacrosMayBeOn) {
  std::vector<std::string> sources;
  for (const char* name : {"a.pub", "b.pub", "c.pub", "d.pub"}) sources.push_back(add_lookalike(name));
  // An Open that reached the server would crash it and show as a restart.
  const RunResult run = run_tarvoke({folder_.string()}, with_faults("AutomationSecurity:fail;Open:crash"));
  EXPECT_EQ(run.exit_code, 1);
  // The warning is expected twice, but the worker reports just once that it could not start.
  EXPECT_EQ(lines_with(run.err, "warning: could not disable Publisher macros: AutomationSecurity: AutomationSecurity "
                                "failed (injected fault). ")
                .size(),
            2u)
      << run.err;
  EXPECT_EQ(lines_with(run.err, "worker 1: could not start Publisher: its macros could not be disabled").size(), 1u)
      << run.err;
  EXPECT_EQ(run.err.find("restarting"), std::string::npos) << run.err;
  // The documents were never tried, so they get neither an OK nor a FAIL line and are counted as
  // not attempted.
  EXPECT_EQ(lines_with(run.out, "OK   ").size() + lines_with(run.out, "FAIL ").size(), 0u) << run.out;
  EXPECT_EQ(lines_with(run.out, "0/4 converted, 0 failed, 4 not attempted, 0 rejected, 1 worker(s)").size(), 1u)
      << run.out;
  for (const auto& source : sources) EXPECT_FALSE(fs::exists(pdf_for(source))) << source;
}

// The first start is sound and later ones crash, so the crash on bad.pub cannot be recovered from.
TEST_F(Conversion, AServerThatCannotRestartEndsItsWorker) {
  const std::string bad = add_lookalike("bad.pub");
  const std::string later = add_lookalike("later.pub");
  const RunResult run = run_tarvoke({bad, later}, with_faults("startup:crash-later;Open:crash:bad.pub"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(lines_with(run.err, "worker 1: Publisher session disconnected; restarting and retrying " + bad + " (1/3)").size(), 1u)
      << run.err;
  EXPECT_EQ(lines_with(run.out, "FAIL " + bad + " (could not restart Publisher: could not start Publisher: ").size(), 1u)
      << run.out;
  // bad.pub had been taken and counts as failed; later.pub was still waiting when the only worker
  // ended, so it counts as not attempted.
  EXPECT_EQ(lines_with(run.out, "0/2 converted, 1 failed, 1 not attempted, 0 rejected, 1 worker(s)").size(), 1u) << run.out;
}

TEST_F(Conversion, KeepingGoingARestartThatDiesWhileStartingFailsOnlyItsFile) {
  const std::string bad = add_lookalike("bad.pub");
  add_document("good1.pub");
  add_document("good2.pub");
  SKIP_WITHOUT_CORPUS();
  // The restart after bad.pub's crash dies as it starts; the start after it is sound.
  RunOptions options = with_faults("startup:crash-at=2;Open:crash:bad.pub");
  // This is what sets the run apart from the one before: a failed restart costs the file but not
  // the worker, which tries again with a fresh server.
  options.environment["TARVOKE_KEEP_GOING"] = "1";
  const RunResult run = run_tarvoke({folder_.string()}, options);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(lines_with(run.out, "FAIL " + bad + " (could not restart Publisher: could not start Publisher: ").size(), 1u)
      << run.out;
  EXPECT_EQ(lines_with(run.err, "worker 1: could not restart Publisher for this file; starting a fresh Publisher").size(),
            1u)
      << run.err;
  // Both sound documents are converted, which the single worker can only do if it outlived the
  // failed restart.
  EXPECT_EQ(lines_with(run.out, "2/3 converted, 1 failed, 0 not attempted, 0 rejected, 1 worker(s)").size(), 1u)
      << run.out << run.err;
}

// The bound is a reason to change servers between files, not to give up the file at hand.
TEST_F(Conversion, AServerThatOutgrowsItsMemoryBoundIsStartedAfreshBetweenFilesAndNoFileFails) {
  add_document("a.pub");
  add_document("b.pub");
  SKIP_WITHOUT_CORPUS();
  // Each Open keeps 400 MiB more, as a server that grows with what it converts.
  const struct {
    const char* bound;
    // With a bound of 300, the first file leaves the server above it and one fresh server is
    // needed for the second; after the last file none is started. A bound of 0 must lead to no
    // change of server.
    std::size_t fresh_servers;
  } cases[] = {{"300", 1}, {"0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "TARVOKE_SERVER_MEMORY_MB=" << c.bound);
    RunOptions options = with_faults("Open:hold=400");
    options.environment["TARVOKE_SERVER_MEMORY_MB"] = c.bound;
    const RunResult run = run_tarvoke({folder_.string()}, options);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(lines_with(run.out, "2/2 converted, 0 failed, 0 not attempted, 0 rejected, 1 worker(s)").size(), 1u)
        << run.out;
    EXPECT_EQ(lines_with(run.err, "MiB, above the bound of 300 MiB; starting a fresh one").size(), c.fresh_servers)
        << run.err;
    // A planned change of server is not a restart after a failure and must not be reported as one.
    EXPECT_EQ(lines_with(run.err, "restarting").size(), 0u) << run.err;
  }
}

// Each of the two workers reports its own failed start, and the three documents stay untouched.
TEST_F(Conversion, WhenNoWorkerCanStartNothingIsAttempted) {
  for (const char* name : {"a.pub", "b.pub", "c.pub"}) add_lookalike(name);
  const RunResult run = run_tarvoke({folder_.string()}, with_faults("startup:crash", 2));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(lines_with(run.err, ": could not start Publisher: ").size(), 2u) << run.err;
  EXPECT_EQ(lines_with(run.out, "OK   ").size() + lines_with(run.out, "FAIL ").size(), 0u);
  EXPECT_EQ(lines_with(run.out, "0/3 converted, 0 failed, 3 not attempted, 0 rejected, 2 worker(s)").size(), 1u) << run.out;
}

TEST_F(Conversion, WithoutTheServerPublisherIsNotRegistered) {
  const std::string doc = add_lookalike("doc.pub");
  // The folder is called bin so that its parent, folder_, is where libexec/tarvoke is looked for.
  const fs::path lonely = folder_ / "bin";
  fs::create_directories(lonely);
  // Only tarvoke is copied; having no pubserver beside it is the point of the test.
  fs::copy_file(tarvoke_binary(), lonely / "tarvoke");
  fs::permissions(lonely / "tarvoke", fs::perms::owner_exec, fs::perm_options::add);

  RunOptions options;
  options.binary = (lonely / "tarvoke").string();
  const RunResult run = run_tarvoke({doc}, options);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(lines_with(run.err, "worker 1: Publisher is not registered: ").size(), 1u) << run.err;
  // The user is told which program was missing and where it was looked for.
  EXPECT_EQ(lines_with(run.err, "pubserver was looked for at " + (fs::canonical(lonely) / "pubserver").string() +
                                    " and at " + (fs::canonical(folder_) / "libexec" / "tarvoke" / "pubserver").string())
                .size(),
            1u)
      << run.err;
  EXPECT_EQ(lines_with(run.out, "0/1 converted, 0 failed, 1 not attempted").size(), 1u) << run.out;
}

// Renaming onto the target can fail; as root that is shown with a folder whose sticky bit keeps
// an unprivileged run from moving another user's PDF.
TEST_F(Conversion, ATargetThatCannotBeReplacedKeepsTheOldPdf) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run tarvoke as another user";
  const std::string doc = add_document("doc.pub");
  SKIP_WITHOUT_CORPUS();
  const std::string target = pdf_for(doc);
  write_file(target, "%PDF-old, owned by root");
  // The run may create files here, but the sticky bit lets only the owner of a file or of the
  // folder, or root, rename or remove it. Writing a new PDF can thus succeed where moving the old
  // one fails.
  fs::permissions(folder_, fs::perms::all | fs::perms::sticky_bit);
  RunOptions options;
  options.run_as_uid = 65534;  // nobody
  const RunResult run = run_tarvoke({doc}, options);
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_EQ(lines_with(run.out, "FAIL " + doc + " (could not replace " + target + ": ").size(), 1u) << run.out;
  // Error 1 is EPERM, the refusal the sticky bit gives; a folder that could not be written at all
  // would give 13, EACCES.
  EXPECT_EQ(lines_with(run.out, "(os error 1))").size(), 1u) << run.out;
  // The old PDF must be intact under its own name, not left moved aside or cut short.
  EXPECT_EQ(read_file(target), "%PDF-old, owned by root");
}

}  // namespace
}  // namespace tarvoke::e2e
