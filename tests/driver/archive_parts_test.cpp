// The pure parts of the archive settings: shards, mirror targets, what is current, CSV fields,
// the progress text.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "driver/archive_settings.h"
#include "driver/csv_report.h"
#include "driver/job_plan.h"
#include "driver/progress_line.h"
#include "support/csv_reader.h"
#include "support/scratch_folder.h"

namespace tarvoke {
namespace {

namespace fs = std::filesystem;

TEST(ShardSetting, OnlyIOverNWithIFromOneToNIsAShard) {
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
  EXPECT_EQ(stable_path_hash("2019/menu.pub"), 0x002b54ee6189d560ull ^ (0x002b54ee6189d560ull >> 32));
}

TEST(ShardSplit, EveryFileFallsInExactlyOneShardAndEveryShardGetsSome) {
  for (const std::uint64_t count : {1u, 2u, 3u, 7u}) {
    std::vector<std::uint64_t> sizes(count, 0);
    for (int n = 0; n < 700; ++n) {
      const FilePlace place{"archive", "year" + std::to_string(n % 13) + "/doc" + std::to_string(n) + ".pub"};
      int shards = 0;
      for (std::uint64_t index = 1; index <= count; ++index) {
        if (in_shard(place, Shard{index, count})) {
          ++shards;
          ++sizes[index - 1];
        }
      }
      EXPECT_EQ(shards, 1) << place.below << " in " << count;
    }
    for (const auto size : sizes) EXPECT_GT(size, 700 / count / 2) << "a lopsided split into " << count;
  }
}

TEST(ShardSplit, SourcesThatShareAPdfShareAShard) {
  // Otherwise two machines would each write one of them to the same PDF, neither knowing.
  for (std::uint64_t count = 2; count <= 9; ++count) {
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

TEST(ShardSplit, TheOperandsNameDoesNotMoveAFile) {
  // One share mounted under two names on two machines still splits alike.
  for (const char* below : {"a.pub", "x/y/z.pub", "caf\xE9.pub"}) {
    for (std::uint64_t index = 1; index <= 5; ++index) {
      EXPECT_EQ(in_shard(FilePlace{"mnt", below}, Shard{index, 5}), in_shard(FilePlace{"archive", below}, Shard{index, 5}));
    }
  }
}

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
  EXPECT_EQ(mirror_target("/out/", FilePlace{"", "a.pub"}), "/out/a.pdf");
}

TEST(MirrorTarget, PlanningTakesTheShardAndPutsTargetsBesideSourcesOrUnderTheFolder) {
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
  ArchiveSettings beside;
  const auto all = plan_jobs(inputs, beside);
  ASSERT_EQ(all.size(), 30u);
  EXPECT_EQ(all[4].target, "/src/archive/d4.pdf");

  ArchiveSettings mirrored;
  mirrored.output_folder = "/out";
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

TEST(CurrentTarget, OnlyAFileNotOlderThanItsSourceIsCurrent) {
  testing_support::ScratchFolder scratch;
  const fs::path root = scratch.path();
  const auto now = fs::file_time_type::clock::now();
  auto file = [&](const std::string& name, std::chrono::seconds age) {
    std::ofstream(root / name) << "x";
    fs::last_write_time(root / name, now - age);
    return (root / name).string();
  };
  const std::string source = file("s.pub", std::chrono::seconds(100));
  fs::create_directory(root / "folder.pdf");
  const struct {
    const char* name;
    std::string target;
    bool current;
  } cases[] = {
      {"newer", file("newer.pdf", std::chrono::seconds(10)), true},
      {"same time", file("same.pdf", std::chrono::seconds(100)), true},
      {"older", file("older.pdf", std::chrono::seconds(1000)), false},
      {"missing", (root / "missing.pdf").string(), false},
      {"a folder", (root / "folder.pdf").string(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_current(Job{source, c.target}), c.current) << c.name;
  EXPECT_FALSE(is_current(Job{(root / "gone.pub").string(), cases[0].target})) << "a source that cannot be read";
}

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

TEST(ReportCsv, ARecordReadsBackFieldForField) {
  const std::string source = "/in/a, \"b\"\nc.pub";
  const std::string target = "/out/a, \"b\"\nc.pdf";
  const std::string record =
      csv_record(ReportRow{source, target, "failed", 3, 12.345, "open failed: Open: \"x\", damaged"});
  const auto rows = testing_support::read_csv(record);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{source, target, "failed", "3", "12.35", "open failed: Open: \"x\", damaged"}));
}

TEST(ReportCsv, AFileStartsWithItsHeaderAndHoldsEachRowAsSoonAsItIsWritten) {
  testing_support::ScratchFolder scratch;
  const std::string path = (scratch.path() / "report.csv").string();
  std::ofstream(path) << "an older report, longer than the new one will be at first";
  auto report = ReportFile::create(path);
  ASSERT_TRUE(report) << report.error();
  auto contents = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(contents(), "source,target,outcome,attempts,seconds,reason\r\n");
  report->write(ReportRow{"/a.pub", "/a.pdf", "converted", 1, 0.5, ""});
  EXPECT_EQ(contents(), "source,target,outcome,attempts,seconds,reason\r\n\"/a.pub\",\"/a.pdf\",converted,1,0.50,\r\n");
  report->write(ReportRow{"x/notes.txt", {}, "rejected", 0, 0.0, "not a .pub file"});
  EXPECT_TRUE(contents().ends_with("\r\n\"x/notes.txt\",,rejected,0,0.00,not a .pub file\r\n")) << contents();

  const auto unwritable = ReportFile::create((scratch.path() / "no" / "such" / "r.csv").string());
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().rfind("it cannot be created: ", 0), 0u) << unwritable.error();
}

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
