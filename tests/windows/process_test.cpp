// Tool-help snapshots and process handles, on a child process of the test.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32/owned_handle.h"
#include "scratch_folder.h"

namespace tarvoke::platform {
namespace {

using testing::ScratchFolder;

// The idle helper, built beside this test executable, copied under another image name and
// started as a child of this process.
class ChildProcess {
 public:
  ChildProcess(const ScratchFolder& scratch, const std::wstring& image_name) {
    wchar_t own[MAX_PATH + 1];
    std::wstring helper(own, GetModuleFileNameW(nullptr, own, MAX_PATH + 1));
    helper = helper.substr(0, helper.rfind(L'\\') + 1) + L"windows_idle_process.exe";
    const std::wstring copy = scratch / image_name;
    EXPECT_TRUE(CopyFileW(helper.c_str(), copy.c_str(), FALSE)) << GetLastError();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    std::wstring command_line = L"\"" + copy + L"\"";
    EXPECT_TRUE(CreateProcessW(copy.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &started))
        << GetLastError();
    process_ = win32::OwnedHandle(started.hProcess);
    CloseHandle(started.hThread);
    pid_ = started.dwProcessId;
  }
  ~ChildProcess() {
    if (process_.valid()) TerminateProcess(process_.get(), 0);
    if (process_.valid()) WaitForSingleObject(process_.get(), 10000);
  }

  ProcessId pid() const { return pid_; }
  // The exit code once it has ended (waiting up to ten seconds), or STILL_ACTIVE.
  DWORD exit_code() const {
    WaitForSingleObject(process_.get(), 10000);
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
  }

 private:
  win32::OwnedHandle process_;
  ProcessId pid_ = 0;
};

const ProcessEntry* find(const std::vector<ProcessEntry>& entries, ProcessId pid) {
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const ProcessEntry& e) { return e.pid == pid; });
  return found == entries.end() ? nullptr : &*found;
}

TEST(ProcessSnapshot, AChildIsListedWithItsParentAndImageName) {
  const ScratchFolder scratch;
  const ChildProcess child(scratch, L"MSPUB.EXE");
  const auto entries = snapshot_processes();
  const ProcessEntry* found = find(entries, child.pid());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->parent, current_process_id());
  // As the system names it, not lower-cased: that is the caller's business.
  EXPECT_EQ(found->image_name, "MSPUB.EXE");
  ASSERT_NE(find(entries, current_process_id()), nullptr);
}

TEST(ProcessSnapshot, ImageNamesOutsideAsciiComeAsUtf8) {
  const ScratchFolder scratch;
  const ChildProcess child(scratch, L"\u00fcbung \u6587.exe");
  const ProcessEntry* found = nullptr;
  const auto entries = snapshot_processes();
  found = find(entries, child.pid());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->image_name, "\u00fcbung \u6587.exe");
}

TEST(ProcessHandle, TerminatesTheProcessWithExitCodeOne) {
  const ScratchFolder scratch;
  const ChildProcess child(scratch, L"mspub.exe");
  auto handle = ProcessHandle::open(child.pid());
  ASSERT_TRUE(handle.has_value());
  EXPECT_TRUE(handle->is_open());
  EXPECT_TRUE(handle->terminate());
  EXPECT_EQ(child.exit_code(), 1u);

  ProcessHandle moved = std::move(*handle);
  EXPECT_FALSE(handle->is_open());
  EXPECT_FALSE(handle->terminate());
  moved.close();
  EXPECT_FALSE(moved.is_open());
  EXPECT_FALSE(moved.terminate());
  moved.close();  // closing twice does nothing
}

TEST(ProcessHandle, NoHandleForAProcessThatCannotBeOpened) {
  EXPECT_FALSE(ProcessHandle::open(0).has_value());
}

}  // namespace
}  // namespace tarvoke::platform
