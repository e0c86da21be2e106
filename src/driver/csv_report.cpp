#include "driver/csv_report.h"

#include "common/format.h"
#include "platform/console.h"
#include "platform/system_error.h"

namespace tarvoke {

namespace {

constexpr std::string_view header = "source,target,outcome,attempts,seconds,reason,not drawn\r\n";

}  // namespace

std::string csv_field(std::string_view text) {
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  return quoted ? csv_quoted(text) : std::string(text);
}

std::string csv_quoted(std::string_view text) {
  std::string field = "\"";
  for (const char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

std::string report_path(platform::NativeStringView path) {
#ifdef _WIN32
  return platform::utf8_from_native(path);
#else
  return std::string(path);
#endif
}

std::string csv_record(const ReportRow& row) {
  // A rejected input has no target: an empty field, not an empty path.
  const std::string target = row.target.empty() ? std::string() : csv_quoted(report_path(row.target));
  return format("{},{},{},{},{},{},{}\r\n", csv_quoted(report_path(row.source)), target,
                csv_field(row.outcome), row.attempts, fixed_two_decimals(row.seconds), csv_field(row.reason),
                csv_field(row.not_drawn));
}

ReportFile::ReportFile(platform::AppendFile file, platform::NativeString path)
    : file_(std::move(file)), path_(std::move(path)) {}

Expected<ReportFile, std::string> ReportFile::create(const platform::NativeString& path) {
  // The descriptor is close-on-exec, so the servers the workers start do not hold it open.
  auto file = platform::AppendFile::open(path);
  if (!file) return unexpected(std::move(file).error());
  const bool joined = file->start() == platform::AppendFile::Start::joined;
  ReportFile report(std::move(file).value(), path);
  // A second header here would land among the other run's rows.
  if (joined) {
    platform::print_err("warning: another run is writing the report {}; this run's rows are added to it\n",
                        platform::display_path(path));
  } else if (!report.file_.append(header)) {
    return unexpected(std::string("it cannot be written"));
  }
  // The mutex sits behind a pointer because a mutex cannot be moved, and the report is moved out
  // to the caller.
  return report;
}

void ReportFile::write(const ReportRow& row) {
  // Built before the lock is taken, so formatting does not hold up other threads.
  const std::string record = csv_record(row);
  std::lock_guard lock(*mutex_);
  // The append stands first in the test, so it is called for every row, even after the warning.
  // warned_ is read and set under the lock, which keeps threads that fail together to one warning.
  if (!file_.append(record) && !warned_) {
    warned_ = true;
    platform::print_err("warning: the report {} could not be written; its rows from here on are missing\n",
                        platform::display_path(path_));
  }
}

}  // namespace tarvoke
