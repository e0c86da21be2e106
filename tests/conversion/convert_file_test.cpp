/*
 * Runs single conversion attempts against a fake automation server and checks the resulting PDF,
 * the failure message, the session_lost and timed_out flags and what stays in the folder. The
 * fixture's attempt() turns three enum choices into a fake application and document, passes them
 * through a PublisherSession to convert_file, and keeps both fakes so that a test can read the
 * recorded calls. The export callback also notes what it sees while the attempt is under way.
 * Tests that need another target, a leftover file or a killed slot set that before calling
 * attempt(). The last test builds its own session, with a child process that can really be killed.
 */
#include "conversion/convert_file.h"
#include "conversion/run_locks.h"
#include "platform/lock_file.h"
#include "supervision/worker_board.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/capturing_sink.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

#include "../automation/fake_dispatch.h"
#include "conversion/file_names.h"

namespace tarvoke {
namespace {

namespace fs = std::filesystem;
using testing::FakeDispatch;
using testing::FakeErrorInfo;

// These two show up in messages as 0x800706BE and 0x800706BA. Export and Close use different ones,
// so a message holding both shows which call failed with which.
constexpr HRESULT call_failed = HRESULT_FROM_WIN32(RPC_S_CALL_FAILED);
constexpr HRESULT server_unavailable = HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as empty
// text, so a missing PDF shows up as a failed comparison, not as an exception.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A server exception with a description, as an automation server reports what a user should read.
HRESULT exception_with(EXCEPINFO* exception, const std::u16string& description) {
  // The string passes to the caller of Invoke, which by COM's rules frees it. DISP_E_EXCEPTION is
  // the code that tells that caller to look into the EXCEPINFO at all.
  exception->bstrDescription = FakeErrorInfo::make_bstr(description);
  return DISP_E_EXCEPTION;
}

// What the fake document does when asked to export and to close.
enum class Export { pdf, pdf_naming_losses, nothing, empty, fail, disconnect, unwritable };
// With fail a live server refuses; with unavailable the server has vanished. The attempt counts
// the session as lost in both cases.
enum class Close { ok, fail, unavailable };
// With no_object the call succeeds but leaves its result unset, so convert_file has to notice the
// failure by itself.
enum class Open { document, fail, disconnect, no_object };

// Holds one reference to each fake from one attempt to the next, so the calls can be examined
// after the session is gone. The slot is shared by all attempts of a test and is not reset between
// them, which is how a killed flag set beforehand reaches the attempt.
class ConvertFile : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = (folder_ / "Report.PUB").string();
    std::ofstream(source_) << "pub";
    target_ = (folder_ / "Report.pdf").string();
  }
  void TearDown() override { release_fakes(); }

  // Builds the fake Application and its document, then makes one attempt.
  Expected<ConvertedFile, AttemptFailure> attempt(Open open, Export exported, Close closed) {
    // A test may make several attempts; without this the pointers to the previous fakes would be
    // overwritten and their references leaked.
    release_fakes();
    document_ = new FakeDispatch;
    // The enum choice is captured by value because the document keeps this callback after
    // attempt() has returned and its parameters are gone.
    document_->add_member("ExportAsFixedFormat", [this, exported](VARIANT* result, EXCEPINFO* exception) -> HRESULT {
      // The fake has already recorded the call when it runs this callback, so the last entry is
      // the current one. Arguments are stored in reverse; of the three, index 1 is the middle one,
      // the path.
      const std::string path = document_->invokes.back().rgvarg.at(1).text;
      exported_to_ = path;
      // Must be looked up before the switch: the export writes to this same path when stale_
      // predicted it correctly, and the new file would pass for the leftover.
      stale_present_at_export_ = fs::exists(stale_);
      std::optional<platform::LockFile> taken;
      // The probe runs in the process that holds the lock, so it depends on the lock refusing a
      // second taker even there.
      lock_at_export_ = platform::LockFile::take(lock_path_beside(target_), taken);
      switch (exported) {
        case Export::pdf: std::ofstream(path, std::ios::binary) << "%PDF-1.4 new"; return S_OK;
        case Export::pdf_naming_losses:
          // pubserver's answer: what the PDF lacks, here with a line break a report must not keep.
          std::ofstream(path, std::ios::binary) << "%PDF-1.4 new";
          result->vt = VT_BSTR;
          result->bstrVal = FakeErrorInfo::make_bstr(u"3 characters,\n1 picture");
          return S_OK;
        case Export::nothing: return S_OK;
        case Export::empty: std::ofstream(path, std::ios::binary).flush(); return S_OK;
        case Export::fail: return exception_with(exception, u"The format is not supported.");
        // The partial file is written before the failure, so the check for leftovers proves that a
        // broken export is cleaned up.
        case Export::disconnect: std::ofstream(path) << "%PDF partial"; return call_failed;
        // The message names the temporary file twice, by full path and by bare name, since both
        // have to be replaced. Widening char by char is right for ASCII paths.
        case Export::unwritable: {
          const std::string name = fs::path(path).filename().string();
          const std::string text = "Cannot write " + path + "; " + name + " is read-only.";
          return exception_with(exception, std::u16string(text.begin(), text.end()));
        }
      }
      // Each enumerator returns above; this is for the compiler, which must allow for other
      // values.
      return E_FAIL;
    });
    document_->add_member("Close", [closed](VARIANT*, EXCEPINFO* exception) -> HRESULT {
      if (closed == Close::fail) return exception_with(exception, u"Close refused.");
      if (closed == Close::unavailable) return server_unavailable;
      return S_OK;
    });

    auto* application = new FakeDispatch;
    application_ = application;
    application_->AddRef();  // the test's own reference, for looking at the calls afterwards
    application->add_member("Open", [this, open](VARIANT* result, EXCEPINFO* exception) -> HRESULT {
      switch (open) {
        case Open::document:
          // A returned object carries a reference that the receiver releases. The added one is for
          // convert_file; the one from creation stays with the fixture.
          document_->AddRef();
          result->vt = VT_DISPATCH;
          result->pdispVal = document_;
          return S_OK;
        case Open::fail: return exception_with(exception, u"File not found.");
        case Open::disconnect: return call_failed;
        case Open::no_object: return S_OK;
      }
      return E_FAIL;
    });
    // The session gets the application's creation reference, and release_fakes gives back the
    // added one. The session is still alive when the document's count is checked, so it is the
    // attempt itself, not the session's end, that must have released the document.
    PublisherSession session(DispatchObject(application), slot_);
    auto result = convert_file(session, slot_, source_, target_);
    // Only the test's own references are left: the attempt released the document.
    EXPECT_EQ(document_->references(), 1u);
    return result;
  }

  // Clearing the pointers makes a repeated call harmless: a test may call this, then attempt()
  // does, then TearDown.
  void release_fakes() {
    if (document_ != nullptr) document_->Release();
    if (application_ != nullptr) application_->Release();
    document_ = nullptr;
    application_ = nullptr;
  }

  // Backups are caught too, as their names share the prefix. Subfolders are not searched, so this
  // says nothing about a target placed in one.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const auto name = entry.path().filename().string();
      // The run's lock file stays while the run (this test process) goes on.
      if (name.rfind("~tarvoke-", 0) == 0 && !name.ends_with(".lock")) names.push_back(name);
    }
    return names;
  }

  testing_support::ScratchFolder scratch_;
  // Must stay below scratch_: members are initialised in the order they are declared, and this one
  // reads its path.
  const fs::path folder_ = scratch_.path();
  std::string source_;
  std::string target_;
  std::string exported_to_;
  fs::path stale_;
  bool stale_present_at_export_ = false;
  // Starts as a value other than held, so a test expecting held also fails if the export never
  // ran.
  platform::LockFile::Probe lock_at_export_ = platform::LockFile::Probe::missing;
  // An hour per step, so no deadline arrives while a test runs.
  WorkerSlot slot_{std::chrono::seconds(3600)};
  FakeDispatch* document_ = nullptr;
  FakeDispatch* application_ = nullptr;
};

TEST_F(ConvertFile, WhatTheServerSaysThePdfLacksComesBackOnOneLine) {
  const auto whole = attempt(Open::document, Export::pdf, Close::ok);
  ASSERT_TRUE(whole) << whole.error().message;
  EXPECT_EQ(whole->not_drawn, "");
  const auto lacking = attempt(Open::document, Export::pdf_naming_losses, Close::ok);
  ASSERT_TRUE(lacking) << lacking.error().message;
  EXPECT_EQ(lacking->target, target_);
  // The line break in the server's answer has become U+FFFD, which keeps the report on one line
  // and still shows that something was replaced.
  EXPECT_EQ(lacking->not_drawn, "3 characters,\uFFFD1 picture");
}

TEST_F(ConvertFile, ExportsThroughATemporaryFileBesideTheSource) {
  // Predicts the name the attempt will use: if this draw gives 7, the attempt's temporary file
  // gets 8. It holds as long as nothing else draws a number before the attempt does.
  const std::uint64_t next = draw_name_number() + 1;
  stale_ = folder_ / ("~tarvoke-" + run_token() + "-" + std::to_string(next) + ".pdf");
  std::ofstream(stale_) << "left over by a crash";

  const auto result = attempt(Open::document, Export::pdf, Close::ok);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->target, target_);
  EXPECT_EQ(read(target_), "%PDF-1.4 new");
  EXPECT_EQ(exported_to_, stale_.string());
  EXPECT_FALSE(stale_present_at_export_);  // the leftover was deleted before "Open"
  EXPECT_TRUE(leftovers().empty());
  // No deadline may outlast the attempt, or the slot would look overdue while no call is running.
  // The step's name stays at the last one.
  EXPECT_FALSE(slot_.with_fields([](WorkerSlot::Fields& fields) { return fields.deadline.has_value(); }));
  EXPECT_EQ(std::string(slot_.with_fields([](WorkerSlot::Fields& fields) { return fields.step; })), "close");

  // The calls as the server saw them: arguments in reverse order, as Invoke takes them.
  const auto& open_call = application_->invokes.at(0);
  ASSERT_EQ(open_call.rgvarg.size(), 4u);
  EXPECT_EQ(open_call.rgvarg[0].type, VT_I4);
  // Reversed, so index 3 is Open's first argument, the source, followed by true, false and this 3.
  // In the export call the 2 comes first, then the path, then 3.
  EXPECT_EQ(open_call.rgvarg[0].number, 3);
  EXPECT_EQ(open_call.rgvarg[1].type, VT_BOOL);
  EXPECT_EQ(open_call.rgvarg[1].number, VARIANT_FALSE);
  EXPECT_EQ(open_call.rgvarg[2].number, VARIANT_TRUE);
  EXPECT_EQ(open_call.rgvarg[3].text, source_);
  const auto& export_call = document_->invokes.at(0);
  ASSERT_EQ(export_call.rgvarg.size(), 3u);
  EXPECT_EQ(export_call.rgvarg[0].number, 3);
  EXPECT_EQ(export_call.rgvarg[2].number, 2);
  EXPECT_TRUE(document_->invokes.at(1).rgvarg_null);  // "Close" takes no arguments
}

TEST_F(ConvertFile, ATargetInAnotherFolderGetsItsFolderAndTheTemporaryFileBesideIt) {
  // As under an output folder: the source's folder is only read.
  target_ = (folder_ / "out" / "deep" / "Report.pdf").string();
  const auto result = attempt(Open::document, Export::pdf, Close::ok);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->target, target_);
  EXPECT_EQ(read(target_), "%PDF-1.4 new");
  EXPECT_EQ(fs::path(exported_to_).parent_path(), folder_ / "out" / "deep");
  std::vector<std::string> in_source_folder;
  for (const auto& entry : fs::directory_iterator(folder_)) in_source_folder.push_back(entry.path().filename().string());
  std::sort(in_source_folder.begin(), in_source_folder.end());
  // The exact list also shows that the lock file was not put beside the source. Sorting is needed
  // because directory order is unspecified.
  EXPECT_EQ(in_source_folder, (std::vector<std::string>{"Report.PUB", "out"}));
}

TEST_F(ConvertFile, ATargetFolderThatCannotBeMadeFailsTheFileBeforeTheServerIsAsked) {
  std::ofstream(folder_ / "out") << "a file where the folder should go";
  target_ = (folder_ / "out" / "Report.pdf").string();
  const auto result = attempt(Open::document, Export::pdf, Close::ok);
  ASSERT_FALSE(result);
  // Compared as a prefix, because the rest is the system's own wording.
  EXPECT_EQ(result.error().message.rfind("cannot create folder " + (folder_ / "out").string() + ": ", 0), 0u)
      << result.error().message;
  EXPECT_FALSE(result.error().session_lost);
  EXPECT_TRUE(application_->invokes.empty());
}

TEST_F(ConvertFile, ARunHoldsItsLockBesideTheTargetAndFailsTheFileWhereItCannot) {
  ASSERT_TRUE(attempt(Open::document, Export::pdf, Close::ok));
  // Held while the run's files are there; once they are gone the file stays, free, so that a
  // run over many folders holds no descriptor for those it is done with.
  EXPECT_EQ(lock_at_export_, platform::LockFile::Probe::held);
  std::optional<platform::LockFile> taken;
  EXPECT_EQ(platform::LockFile::take(lock_path_beside(target_), taken), platform::LockFile::Probe::taken);
  taken.reset();
  EXPECT_EQ(run_locks().open_locks(), 0u);

  // Without its lock the run's files there could be taken for a dead run's: it writes none.
  release_fakes();
  target_ = (folder_ / "locked" / "Report.pdf").string();
  // A directory at that path keeps the lock file from being created. The call also makes the
  // target's folder, so that step cannot be the one that fails.
  fs::create_directories(lock_path_beside(target_));  // something in the lock file's place
  const auto result = attempt(Open::document, Export::pdf, Close::ok);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message.rfind("cannot make the run's lock file " + lock_path_beside(target_) + ": ", 0), 0u)
      << result.error().message;
  EXPECT_TRUE(application_->invokes.empty());
}

TEST_F(ConvertFile, AnExistingPdfIsReplacedWithoutABackupLeft) {
  std::ofstream(target_) << "%PDF old";
  const auto result = attempt(Open::document, Export::pdf, Close::ok);
  ASSERT_TRUE(result);
  EXPECT_EQ(read(target_), "%PDF-1.4 new");
  EXPECT_TRUE(leftovers().empty());
}

// A refusal by Open or the export leaves the session usable, while a vanished server or a failed
// Close loses it. After a failed Close even a good export is discarded, so no target may exist in
// any row.
TEST_F(ConvertFile, FailuresAreClassifiedAndLeaveNothingBehind) {
  struct Case {
    const char* name;
    Open open;
    Export exported;
    Close closed;
    std::string message_start;
    bool session_lost;
  };
  const Case cases[] = {
      {"open fails", Open::fail, Export::pdf, Close::ok, "open failed: Open: File not found. (The automation server reported an error. (0x80020009))", false},
      {"server gone at open", Open::disconnect, Export::pdf, Close::ok, "open failed: Open: ", true},
      {"open gives no object", Open::no_object, Export::pdf, Close::ok, "open failed: Open returned no object: ", false},
      {"export fails", Open::document, Export::fail, Close::ok,
       "export failed: ExportAsFixedFormat: The format is not supported. (The automation server reported an error. (0x80020009))", false},
      {"server gone at export", Open::document, Export::disconnect, Close::unavailable,
       "export failed: ExportAsFixedFormat: ", true},
      {"close fails after a good export", Open::document, Export::pdf, Close::fail,
       "exported, but Close failed: Close: Close refused. (The automation server reported an error. (0x80020009))", true},
      {"no file written", Open::document, Export::nothing, Close::ok, "export reported success but wrote no PDF", false},
      {"empty file written", Open::document, Export::empty, Close::ok, "export reported success but wrote no PDF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = attempt(c.open, c.exported, c.closed);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message.rfind(c.message_start, 0), 0u) << result.error().message;
    EXPECT_EQ(result.error().session_lost, c.session_lost);
    EXPECT_FALSE(result.error().timed_out);
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_TRUE(leftovers().empty());
  }
}

TEST_F(ConvertFile, BothExportAndCloseFailuresAreNamed) {
  const auto result = attempt(Open::document, Export::disconnect, Close::unavailable);
  ASSERT_FALSE(result);
  const std::string& message = result.error().message;
  // The export's code stands in the middle and Close's at the end, so the first failure is named
  // first.
  EXPECT_NE(message.find("(0x800706BE); Close also failed: Close: "), std::string::npos) << message;
  EXPECT_TRUE(message.ends_with("(0x800706BA)")) << message;
}

TEST_F(ConvertFile, AKillByTheWatchdogMakesATimeOut) {
  // No watchdog runs here, so the test sets the flag a kill would leave. The export then fails as
  // it would on a dead server.
  slot_.with_fields([](WorkerSlot::Fields& fields) { fields.killed = true; });
  const auto result = attempt(Open::document, Export::disconnect, Close::unavailable);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message.rfind("timed out; export failed: ExportAsFixedFormat: ", 0), 0u) << result.error().message;
  EXPECT_TRUE(result.error().session_lost);
  EXPECT_TRUE(result.error().timed_out);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ConvertFile, AnOrdinaryFailureIsATimeOutWhenTheServerWasKilled) {
  // Whatever the failed call reported, the kill decides.
  slot_.with_fields([](WorkerSlot::Fields& fields) { fields.killed = true; });
  // The same refusal without the kill keeps the session, as the first row of the failure table
  // shows.
  const auto result = attempt(Open::fail, Export::pdf, Close::ok);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message.rfind("timed out; open failed: ", 0), 0u);
  EXPECT_TRUE(result.error().session_lost);
}

TEST_F(ConvertFile, AServerMessageNamingTheTemporaryFileNamesTheTargetInstead) {
  const auto result = attempt(Open::document, Export::unwritable, Close::ok);
  ASSERT_FALSE(result.has_value());
  const std::string& message = result.error().message;
  // Both forms are replaced: the full path by the target's path, the bare name by Report.pdf.
  EXPECT_NE(message.find("Cannot write " + target_ + "; Report.pdf is read-only."), std::string::npos) << message;
  EXPECT_EQ(message.find("~tarvoke-"), std::string::npos) << message;
  EXPECT_FALSE(result.error().session_lost);
}

// A server that turns every call away as busy until the step's deadline is as stuck as one that
// hangs: the worker ends it as the watchdog would, and the attempt is a time-out to retry.
TEST(ConvertFileBusyServer, StillBusyAtTheStepsDeadlineKillsTheServerAndTimesOut) {
  testing_support::CapturingSink sink;
  testing_support::PausedChild server;
  testing_support::ScratchFolder scratch;
  const std::string source = (scratch.path() / "Busy.pub").string();
  std::ofstream(source) << "pub";
  WorkerSlot slot(std::chrono::seconds(0));  // the deadline has come as each step begins
  // Gives the slot a real process to kill, so the signal can be observed from outside.
  slot.set_process(server.open());
  auto* application = new FakeDispatch;
  // The code is 0x8001010A, which the message must end with. As the deadline has already come, the
  // first busy answer is enough and the test does not wait.
  application->add_member("Open", [](VARIANT*, EXCEPINFO*) -> HRESULT { return RPC_E_SERVERCALL_RETRYLATER; });
  PublisherSession session(DispatchObject(application), slot);

  const auto result = convert_file(session, slot, source, target_path_for(source));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message.rfind("timed out; open failed: Open: ", 0), 0u) << result.error().message;
  EXPECT_TRUE(result.error().message.ends_with("(0x8001010A)")) << result.error().message;
  EXPECT_TRUE(result.error().session_lost);
  EXPECT_TRUE(result.error().timed_out);
  EXPECT_EQ(server.wait_for_signal(), SIGKILL);
  // The whole error output is compared, so a second report of the same kill would fail the test.
  // The 0s is the slot's step limit.
  EXPECT_EQ(sink.err(), "worker 1: open timed out after 0s; killed its Publisher\n");
  EXPECT_FALSE(fs::exists(scratch.path() / "Busy.pdf"));
}

}  // namespace
}  // namespace tarvoke
