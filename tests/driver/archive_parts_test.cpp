// The pure parts of the archive settings: shards, mirror targets, what is current, CSV fields,
// the progress text.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "driver/archive_settings.h"
#include "driver/csv_report.h"
#include "driver/job_plan.h"
#include "driver/progress_line.h"
#include "support/capturing_sink.h"
#include "support/csv_reader.h"
#include "support/scratch_folder.h"

namespace tarvoke {
namespace {

namespace fs = std::filesystem;

// Checks how a run picks its files, where each PDF goes, which PDFs need no new conversion, and
// what the report and progress text say. A FilePlace decides both the shard and the mirrored
// target; plan_jobs turns the inputs into jobs, and is_current judges a job by the files on disk.
// Most tests run a table of cases through one function. Those that depend on file times, kinds or
// contents build real files in a scratch folder of their own.
TEST(ShardSetting, OnlyIOverNWithIFromOneToNIsAShard) {
  // A plus sign is accepted but a leading blank is not. The last case is larger than 64 bits can
  // hold and must be refused, not wrapped round to some other count.
  const struct {
    const char* text;
    std::optional<Shard> shard;
  } cases[] = {
      {"1/3", Shard{1, 3}}, {"3/3", Shard{3, 3}}, {"1/1", Shard{1, 1}}, {"+2/+4", Shard{2, 4}},
      {"0/3", std::nullopt}, {"4/3", std::nullopt}, {"1/0", std::nullopt}, {"3", std::nullopt},
      {"1/3/5", std::nullopt}, {" 1/3", std::nullopt}, {"1/", std::nullopt}, {"a/b", std::nullopt},
      {"", std::nullopt}, {"1/99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_shard(c.text), c.shard) << c.text;
}

TEST(ShardSplit, TheHashIsPinnedSoMachinesOfDifferentBuildsAgree) {
  // Changing these splits one archive differently on two versions of the program.
  EXPECT_EQ(stable_path_hash(""), 14695981039346656037ull ^ (14695981039346656037ull >> 32));
  EXPECT_EQ(stable_path_hash("a.pub"), stable_path_hash("a.pub"));
  EXPECT_NE(stable_path_hash("sub/a.pub"), stable_path_hash("sub/b.pub"));
  // The expected value is written as a 64-bit number with its upper half XORed into its lower
  // half, so the low bits of the result depend on both halves.
  EXPECT_EQ(stable_path_hash("2019/menu.pub"), 0x002b54ee6189d560ull ^ (0x002b54ee6189d560ull >> 32));
}

// A file in no shard would never be converted, and one in two shards would be converted twice.
// Shard membership is therefore counted over all shards for each file.
TEST(ShardSplit, EveryFileFallsInExactlyOneShardAndEveryShardGetsSome) {
  for (const std::uint64_t count : {1u, 2u, 3u, 7u}) {
    std::vector<std::uint64_t> sizes(count, 0);
    for (int n = 0; n < 700; ++n) {
      // The names spread over 13 folders; n = 14 gives "year1/doc14.pub".
      const FilePlace place{"archive", "year" + std::to_string(n % 13) + "/doc" + std::to_string(n) + ".pub"};
      int shards = 0;
      for (std::uint64_t index = 1; index <= count; ++index) {
        if (in_shard(place, Shard{index, count})) {
          ++shards;
          // Shard indexes start at 1, the vector's at 0.
          ++sizes[index - 1];
        }
      }
      EXPECT_EQ(shards, 1) << place.below << " in " << count;
    }
    // Each shard must get more than half an even share. With integer division that is more than
    // 116 files for three shards (700 / 3 = 233, 233 / 2 = 116) and more than 50 for seven.
    for (const auto size : sizes) EXPECT_GT(size, 700 / count / 2) << "a lopsided split into " << count;
  }
}

// "x.pub" and "x.PUB" both become "x.pdf", so the case of the extension must not influence the
// shard.
TEST(ShardSplit, SourcesThatShareAPdfShareAShard) {
  // Otherwise two machines would each write one of them to the same PDF, neither knowing.
  for (std::uint64_t count = 2; count <= 9; ++count) {
    // Every index is tried, so the two names must agree on the shards they are not in as well as
    // on the one they are in.
    for (std::uint64_t index = 1; index <= count; ++index) {
      for (const char* stem : {"x", "2019/Menu", "a/b/c"}) {
        const std::string name = stem;
        EXPECT_EQ(in_shard(FilePlace{"archive", name + ".pub"}, Shard{index, count}),
                  in_shard(FilePlace{"archive", name + ".PUB"}, Shard{index, count}))
            << stem << " in " << index << "/" << count;
      }
    }
  }
}

// The third name holds a lone 0xE9 byte, which is not valid UTF-8; the split has to work on such
// names too.
TEST(ShardSplit, TheOperandsNameDoesNotMoveAFile) {
  // One share mounted under two names on two machines still splits alike.
  for (const char* below : {"a.pub", "x/y/z.pub", "caf\xE9.pub"}) {
    for (std::uint64_t index = 1; index <= 5; ++index) {
      EXPECT_EQ(in_shard(FilePlace{"mnt", below}, Shard{index, 5}), in_shard(FilePlace{"archive", below}, Shard{index, 5}));
    }
  }
}

// The extension is replaced whatever its case, while commas and quotes in a folder name pass
// through unchanged. An empty operand name adds no component, so "loose.pub" goes directly under
// "/out".
TEST(MirrorTarget, TheOperandFoldersNameThenThePathBelowIt) {
  const struct {
    FilePlace place;
    const char* target;
  } cases[] = {
      {{"archive", "a.pub"}, "/out/archive/a.pdf"},
      {{"archive", "2019/spring/Menu.PUB"}, "/out/archive/2019/spring/Menu.pdf"},
      {{"", "loose.pub"}, "/out/loose.pdf"},         // a file operand
      {{"", "sub/a.pub"}, "/out/sub/a.pdf"},         // the root folder as operand
      {{"a,b \"c\"", "x.pub"}, "/out/a,b \"c\"/x.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(mirror_target("/out", c.place), c.target) << c.place.below;
  // A folder that already ends in a slash gets no second one.
  EXPECT_EQ(mirror_target("/out/", FilePlace{"", "a.pub"}), "/out/a.pdf");
}

TEST(MirrorTarget, PlanningTakesTheShardAndPutsTargetsBesideSourcesOrUnderTheFolder) {
  // files and places run in parallel: entry n of one belongs to entry n of the other, so both are
  // appended in the same step.
  InputList inputs;
  for (int n = 0; n < 30; ++n) {
    // Appended piece by piece: GCC 12 at -O3 takes `"d" + std::to_string(n)` for an overlapping
    // copy (-Wrestrict), a known false positive.
    std::string name = "d";
    name += std::to_string(n);
    name += ".pub";
    inputs.files.push_back("/src/archive/" + name);
    inputs.places.push_back(FilePlace{"archive", name});
  }
  // Default settings name neither a folder nor a shard: all inputs are planned, in input order,
  // with each PDF beside its source.
  ArchiveSettings beside;
  const auto all = plan_jobs(inputs, beside);
  ASSERT_EQ(all.size(), 30u);
  EXPECT_EQ(all[4].target, "/src/archive/d4.pdf");

  ArchiveSettings mirrored;
  mirrored.output_folder = "/out";
  // The set and the counter are needed together. 30 jobs with 30 distinct sources over the three
  // shards means that no file was lost and none was planned twice.
  std::set<std::string> taken;
  std::size_t jobs = 0;
  for (std::uint64_t index = 1; index <= 3; ++index) {
    mirrored.shard = Shard{index, 3};
    for (const Job& job : plan_jobs(inputs, mirrored)) {
      ++jobs;
      taken.insert(job.source);
      EXPECT_EQ(job.target, "/out/archive/" + fs::path(job.source).stem().string() + ".pdf");
    }
  }
  EXPECT_EQ(jobs, 30u);
  EXPECT_EQ(taken.size(), 30u);
}

TEST(CurrentTarget, OnlyAWholePdfNotOlderThanItsSourceIsCurrent) {
  testing_support::ScratchFolder scratch;
  const fs::path root = scratch.path();
  // Read once for all files, so that equal ages give equal times; the "same time" case depends on
  // it.
  const auto now = fs::file_time_type::clock::now();
  // The tail matters to the cases below: "%%EOF" and its newline are 6 bytes. Cutting 7 bytes
  // removes the marker with the newline before it, and adding pdf_end_window - 6 blanks leaves the
  // marker exactly filling the window.
  const std::string whole = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";
  auto file = [&](const std::string& name, std::chrono::seconds age, const std::string& bytes) {
    testing_support::write_file(root / name, bytes);
    // Set after the write, which would otherwise put the current time back.
    fs::last_write_time(root / name, now - age);
    return (root / name).string();
  };
  const std::string source = file("s.pub", std::chrono::seconds(100), "x");
  fs::create_directory(root / "folder.pdf");
  // Opening a FIFO for reading normally blocks until a writer comes, so a check that simply opened
  // the target would hang here.
  ASSERT_EQ(mkfifo((root / "fifo.pdf").c_str(), 0644), 0);
  const std::chrono::seconds newer(10);
  const struct {
    const char* name;
    std::string target;
    bool current;
  } cases[] = {
      {"newer", file("newer.pdf", newer, whole), true},
      {"same time", file("same.pdf", std::chrono::seconds(100), whole), true},
      {"older", file("older.pdf", std::chrono::seconds(1000), whole), false},
      {"missing", (root / "missing.pdf").string(), false},
      {"a folder", (root / "folder.pdf").string(), false},
      {"a FIFO", (root / "fifo.pdf").string(), false},
      {"empty", file("empty.pdf", newer, ""), false},
      {"garbage", file("garbage.pdf", newer, "garbage"), false},
      {"cut short", file("short.pdf", newer, whole.substr(0, whole.size() - 7)), false},
      {"no header", file("headless.pdf", newer, whole.substr(1)), false},
      {"%%EOF then CRLF", file("crlf.pdf", newer, whole.substr(0, whole.size() - 1) + "\r\n"), true},
      {"%%EOF 1 KiB before the end", file("far.pdf", newer, whole + std::string(pdf_end_window, ' ')), false},
      {"%%EOF just inside the last KiB", file("near.pdf", newer, whole + std::string(pdf_end_window - 6, ' ')), true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_current(Job{source, c.target}), c.current) << c.name;
  // The target is the whole, newer PDF of the first case, so only the missing source can make the
  // answer false.
  EXPECT_FALSE(is_current(Job{(root / "gone.pub").string(), cases[0].target})) << "a source that cannot be read";
}

// A comma, a quote, a line break of either kind or a leading blank calls for quotes, and quotes
// inside are doubled: say "hi" becomes "say ""hi""". Bytes above 0x7F need none and pass
// unchanged.
TEST(ReportCsv, FieldsAreQuotedOnlyWhenTheyMustBe) {
  const struct {
    const char* text;
    const char* field;
  } cases[] = {
      {"plain/path.pub", "plain/path.pub"}, {"", ""}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""}, {"cr\rhere", "\"cr\rhere\""}, {" lead", "\" lead\""}, {"caf\xE9", "caf\xE9"},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_field(c.text), c.field) << c.text;
}

// The paths hold a comma, quotes and a newline at once, so the record spans several text lines yet
// must be read as one row. Seconds are written with two decimals.
TEST(ReportCsv, ARecordReadsBackFieldForField) {
  const std::string source = "/in/a, \"b\"\nc.pub";
  const std::string target = "/out/a, \"b\"\nc.pdf";
  const std::string record =
      csv_record(ReportRow{source, target, "failed", 3, 12.345, "open failed: Open: \"x\", damaged", "1 picture, 2 WordArt"});
  const auto rows = testing_support::read_csv(record);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{source, target, "failed", "3", "12.35", "open failed: Open: \"x\", damaged",
                                               "1 picture, 2 WordArt"}));
}

TEST(ReportCsv, AFileStartsWithItsHeaderAndHoldsEachRowAsSoonAsItIsWritten) {
  testing_support::ScratchFolder scratch;
  const std::string path = (scratch.path() / "report.csv").string();
  std::ofstream(path) << "an older report, longer than the new one will be at first";
  auto report = ReportFile::create(path);
  ASSERT_TRUE(report) << report.error();
  // Reads through a second handle while the report is still open, so it sees only what has already
  // left the writer's buffer. Rows held back until closing would fail the checks below.
  auto contents = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(contents(), "source,target,outcome,attempts,seconds,reason,not drawn\r\n");
  report->write(ReportRow{"/a.pub", "/a.pdf", "converted", 1, 0.5, "", {}});
  // Both paths are quoted although they hold nothing that csv_field would have to quote. An empty
  // target stays an empty field, as the rejected row below shows.
  EXPECT_EQ(contents(), "source,target,outcome,attempts,seconds,reason,not drawn\r\n\"/a.pub\",\"/a.pdf\",converted,1,0.50,,\r\n");
  report->write(ReportRow{"x/notes.txt", {}, "rejected", 0, 0.0, "not a .pub file", {}});
  EXPECT_TRUE(contents().ends_with("\r\n\"x/notes.txt\",,rejected,0,0.00,not a .pub file,\r\n")) << contents();

  const auto unwritable = ReportFile::create((scratch.path() / "no" / "such" / "r.csv").string());
  ASSERT_FALSE(unwritable);
  // Only the start of the message is compared; what follows it is left open.
  EXPECT_EQ(unwritable.error().rfind("it cannot be created: ", 0), 0u) << unwritable.error();
}

TEST(ReportCsv, WhatIsNotARegularFileIsRefusedAtOnceAndLeftAsItWas) {
  testing_support::ScratchFolder scratch;
  const fs::path root = scratch.path();
  // This FIFO has no reader, so an ordinary open for writing would block. The refusal has to come
  // without waiting.
  ASSERT_EQ(mkfifo((root / "unread.fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((root / "read.fifo").c_str(), 0644), 0);
  // A reader on the second FIFO: opening it for writing would succeed, and the rows would go
  // to whoever reads, or hang the run once that reader stops.
  const int reader = open((root / "read.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  fs::create_directory(root / "folder.csv");
  for (const std::string& path : {(root / "unread.fifo").string(), (root / "read.fifo").string(),
                                  (root / "folder.csv").string(), std::string("/dev/null")}) {
    const auto report = ReportFile::create(path);
    ASSERT_FALSE(report) << path;
    EXPECT_EQ(report.error(), "it is not a regular file") << path;
  }
  char byte = 0;
  // The read gives 0 when no writer is left and -1 when one is open but has sent nothing; 1 would
  // mean that a byte of a report had arrived.
  EXPECT_LE(read(reader, &byte, 1), 0) << "a row reached the FIFO's reader";
  close(reader);
}

TEST(ReportCsv, TwoRunsOnOneReportKeepEveryRowOfBoth) {
  testing_support::ScratchFolder scratch;
  const std::string path = (scratch.path() / "report.csv").string();
  // No run holds this file any more, so its text must be gone once the first report is created.
  testing_support::write_file(path, "the report of a run that has ended\r\n");
  std::vector<std::string> expected_sources;
  {
    // Has to exist before the second report is created, since the warning is issued during that
    // call. The enclosing block closes both reports before the file is read and begun anew.
    testing_support::CapturingSink sink;
    auto first = ReportFile::create(path);
    ASSERT_TRUE(first) << first.error();
    // Written before the second run opens the file, to show that the later opening neither empties
    // it nor overwrites this row.
    first->write(ReportRow{"/first/0.pub", "/first/0.pdf", "converted", 1, 0.5, "", {}});
    auto second = ReportFile::create(path);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(sink.err(), "warning: another run is writing the report " + path + "; this run's rows are added to it\n");
    // Starts at 1 because the first run has already written row 0. The writes alternate, so a run
    // that kept its own file position would overwrite the other's rows.
    for (int i = 1; i < 20; ++i) {
      first->write(ReportRow{"/first/" + std::to_string(i) + ".pub", "/first/x.pdf", "converted", 1, 0.5, "", {}});
      second->write(ReportRow{"/second/" + std::to_string(i) + ".pub", "/second/x.pdf", "failed", 1, 0.5, "no", {}});
    }
  }
  const auto rows = testing_support::read_csv(testing_support::read_file(path));
  // One header, the first run's early row and 19 rows from each run make 40. A second header would
  // raise the count.
  ASSERT_EQ(rows.size(), 1u + 1 + 2 * 19);
  EXPECT_EQ(rows[0][0], "source");
  std::set<std::string> sources;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // Rows torn or run together by the two writers would not have seven fields. The sources are
    // all different, so the set's size shows whether any row was lost or doubled.
    EXPECT_EQ(rows[i].size(), 7u);
    sources.insert(rows[i][0]);
  }
  EXPECT_EQ(sources.size(), rows.size() - 1);
  // Once neither writes it, the next run begins it anew.
  auto third = ReportFile::create(path);
  ASSERT_TRUE(third);
  EXPECT_EQ(testing_support::read_file(path), "source,target,outcome,attempts,seconds,reason,not drawn\r\n");
}

// The estimate is the elapsed time per finished file times the files left: 10 of 40 in 30 s gives
// 3 s each, so 90 s for the other 30. Seconds are rounded, 59.6 to 1m00s, and left out once hours
// are shown: 29900 files at 4 s are 119600 s, or 33h13m. With nothing done there is no pace to go
// by, and with everything done nothing is left, so both omit the estimate.
TEST(ProgressLine, DoneOverTotalElapsedAndAnEstimateFromThePaceSoFar) {
  const struct {
    std::uint64_t done;
    std::uint64_t total;
    double elapsed;
    const char* text;
  } cases[] = {
      {0, 40, 0.2, "[0/40] 0s"},
      {10, 40, 30.0, "[10/40] 30s, about 1m30s left"},
      {1, 3, 59.6, "[1/3] 1m00s, about 1m59s left"},
      {100, 30000, 400.0, "[100/30000] 6m40s, about 33h13m left"},
      {40, 40, 61.0, "[40/40] 1m01s"},
  };
  for (const auto& c : cases) EXPECT_EQ(progress_text(c.done, c.total, c.elapsed), c.text);
}

}  // namespace
}  // namespace tarvoke
