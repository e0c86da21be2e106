// The process's own streams when they are files or pipes (no console): UTF-8 bytes, standard
// output held to the last line break, standard input read no further than one line.
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/win32/console_text.h"
#include "scratch_folder.h"

namespace tarvoke::platform {
namespace {

using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

// Puts a file (or no handle at all) in place of one standard handle for the test's duration.
class RedirectedHandle {
 public:
  RedirectedHandle(DWORD which, HANDLE replacement) : which_(which), saved_(GetStdHandle(which)) {
    SetStdHandle(which_, replacement);
  }
  ~RedirectedHandle() { SetStdHandle(which_, saved_); }

 private:
  DWORD which_;
  HANDLE saved_;
};

HANDLE open_file(const std::wstring& path, DWORD access, DWORD disposition) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(StandardStreams, AFileGetsUtf8BytesAndStandardOutputWaitsForTheLineBreak) {
  const ScratchFolder scratch;
  const HANDLE out = open_file(scratch / L"out.txt", GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = open_file(scratch / L"err.txt", GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  ASSERT_NE(err, INVALID_HANDLE_VALUE);
  {
    set_output_sink(nullptr);
    flush_out();
    const RedirectedHandle out_redirect(STD_OUTPUT_HANDLE, out);
    const RedirectedHandle err_redirect(STD_ERROR_HANDLE, err);
    print_out("OK   {}\n", std::string("C:\\r\u00e9sum\u00e9 \u6587\u66f8 \U0001F4C4.pdf"));
    print_out("Press Enter to exit...");
    print_err("worker {}: {}\n", 1, "notice");
    EXPECT_EQ(read_file(scratch / L"out.txt"), "OK   C:\\r\u00e9sum\u00e9 \u6587\u66f8 \U0001F4C4.pdf\n");
    EXPECT_EQ(read_file(scratch / L"err.txt"), "worker 1: notice\n");
    flush_out();
    EXPECT_EQ(read_file(scratch / L"out.txt"),
              "OK   C:\\r\u00e9sum\u00e9 \u6587\u66f8 \U0001F4C4.pdf\nPress Enter to exit...");
  }
  CloseHandle(out);
  CloseHandle(err);
}

TEST(StandardStreams, WithoutHandlesTextIsDroppedQuietly) {
  set_output_sink(nullptr);
  flush_out();
  const RedirectedHandle out_redirect(STD_OUTPUT_HANDLE, nullptr);
  const RedirectedHandle err_redirect(STD_ERROR_HANDLE, INVALID_HANDLE_VALUE);
  print_out("SKIP {} ({})\n", "a", "b");
  print_err("warning: {}\n", "c");
  flush_out();
}

TEST(StandardInput, OneLineIsTakenAndNothingAfterIt) {
  const ScratchFolder scratch;
  const struct {
    const char* content;
    LONG position_after;
  } cases[] = {{"first line\r\nsecond line\n", 12}, {"no line break", 13}, {"", 0}, {"\n\n", 1}};
  for (const auto& c : cases) {
    write_file(scratch / L"in.txt", c.content);
    const HANDLE in = open_file(scratch / L"in.txt", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    {
      const RedirectedHandle redirect(STD_INPUT_HANDLE, in);
      discard_input_line();
    }
    EXPECT_EQ(SetFilePointer(in, 0, nullptr, FILE_CURRENT), static_cast<DWORD>(c.position_after)) << c.content;
    CloseHandle(in);
  }
}

TEST(StandardInput, NoHandleOrABrokenPipeEndsTheReadAtOnce) {
  {
    const RedirectedHandle redirect(STD_INPUT_HANDLE, nullptr);
    discard_input_line();
  }
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  DWORD written = 0;
  WriteFile(write_end, "partial", 7, &written, nullptr);
  CloseHandle(write_end);
  {
    const RedirectedHandle redirect(STD_INPUT_HANDLE, read_end);
    discard_input_line();
  }
  CloseHandle(read_end);
}

TEST(ConsoleText, PiecesEndOnWholeCharacters) {
  const std::wstring pair = L"\U0001F4C4";  // two units
  const struct {
    std::wstring text;
    std::size_t limit;
    std::size_t length;
  } cases[] = {
      {L"abc", 8, 3},
      {L"abcdefgh", 8, 8},
      {L"abcdefghij", 8, 8},
      {L"abcdefg" + pair + L"x", 8, 7},   // the pair would be cut after its first unit
      {L"abcdef" + pair + L"x", 8, 8},    // the pair ends exactly at the limit
      {L"abcdefg\xD800x", 8, 7},          // a lone high surrogate is kept whole as well
  };
  for (const auto& c : cases) EXPECT_EQ(win32::console_chunk_length(c.text, c.limit), c.length);
}

}  // namespace
}  // namespace tarvoke::platform
