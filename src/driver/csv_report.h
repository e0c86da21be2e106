#pragma once
// The run's report: one CSV row (RFC 4180, UTF-8, CRLF) per source, each written and flushed
// as its outcome is known, so that a run killed half-way leaves the rows of what it did.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "platform/append_file.h"
#include "platform/native_string.h"

namespace tarvoke {

// One field as RFC 4180 writes it: quoted, with inner quotes doubled, when it holds a comma,
// a quote, a line break or a space at either end; as it is otherwise.
std::string csv_field(std::string_view text);

// The field quoted whatever it holds, as paths always are: a reader that splits on commas
// alone then fails on every path at once instead of on one odd name in ten thousand.
std::string csv_quoted(std::string_view text);

// A path as the report records it: the bytes the program uses on POSIX (even where they are
// not UTF-8, since that is the file's real name), UTF-8 of the UTF-16 name on Windows.
std::string report_path(platform::NativeStringView path);

struct ReportRow {
  platform::NativeStringView source;
  platform::NativeStringView target;  // empty for a rejected input
  std::string_view outcome;           // converted, failed, not attempted, rejected, current
  std::uint64_t attempts = 0;
  double seconds = 0.0;
  std::string_view reason;
  std::string_view not_drawn;  // what a converted PDF lacks; empty where nothing was lost
};

std::string csv_record(const ReportRow& row);

class ReportFile {
 public:
  // Creates or empties the file and writes the header row; the error is the reason, for the
  // warning. Never waits (a FIFO is refused, not opened for writing) and never empties what is
  // not a regular file. A report another run is writing is not emptied: this run's rows follow
  // that run's, and a warning says so.
  static Expected<ReportFile, std::string> create(const platform::NativeString& path);

  // Safe from several threads. Each row goes out whole, in one write. The first row that cannot
  // be written is named in one warning; the run goes on.
  void write(const ReportRow& row);

 private:
  ReportFile(platform::AppendFile file, platform::NativeString path);

  platform::AppendFile file_;
  platform::NativeString path_;
  std::unique_ptr<std::mutex> mutex_ = std::make_unique<std::mutex>();
  bool warned_ = false;
};

}  // namespace tarvoke
