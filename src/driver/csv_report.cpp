#include "driver/csv_report.h"


#include "common/format.h"
#include "platform/console.h"
#include "platform/system_error.h"

namespace tarvoke {

namespace {

constexpr std::string_view header = "source,target,outcome,attempts,seconds,reason\r\n";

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
  return format("{},{},{},{},{},{}\r\n", csv_quoted(report_path(row.source)), target,
                csv_field(row.outcome), row.attempts, fixed_two_decimals(row.seconds), csv_field(row.reason));
}

ReportFile::ReportFile(FileHandle file, platform::NativeString path) : file_(std::move(file)), path_(std::move(path)) {}

bool ReportFile::put(std::string_view bytes) {
  // Flushed row by row: what a killed run did is then on disk (in the system's cache at least).
  return std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size() && std::fflush(file_.get()) == 0;
}

Expected<ReportFile, std::string> ReportFile::create(const platform::NativeString& path) {
#ifdef _WIN32
  FileHandle file(_wfopen(path.c_str(), L"wb"));
#else
  // "e": close-on-exec, so the servers the workers start do not hold the report open.
  FileHandle file(std::fopen(path.c_str(), "wbe"));
#endif
  if (!file) return unexpected(format("it cannot be created: {}", platform::last_system_error().text));
  ReportFile report(std::move(file), path);
  if (!report.put(header)) return unexpected(std::string("it cannot be written"));
  return report;
}

void ReportFile::write(const ReportRow& row) {
  const std::string record = csv_record(row);
  std::lock_guard lock(*mutex_);
  if (!put(record) && !warned_) {
    warned_ = true;
    platform::print_err("warning: the report {} could not be written; its rows from here on are missing\n",
                        platform::display_path(path_));
  }
}

}  // namespace tarvoke
