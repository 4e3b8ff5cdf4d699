// The run-end report's rows and the removal of cancelled titles' files.
#include "conversion/run_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using Verdict = TaskOutcome::Verdict;
using Kind = ReportRow::Kind;

// Reads a whole file into a string; an absent file yields an empty string.
std::string Contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates or overwrites the file with exactly these contents; the temporary stream closes at the
// end of the statement, so the file is complete before the next line reads it.
void Write(const std::string& path, const std::string& contents) { std::ofstream(path) << contents; }

// Defaults describe a complete title with no bad sectors and no error, so most cases give only
// names and lengths.
TaskOutcome Outcome(const std::string& title, const std::string& file, std::int64_t askedUs, std::int64_t gotUs,
                    Verdict result = Verdict::Complete, std::int64_t badSectors = 0, const std::string& error = "") {
  // The braced list puts badSectors before the verdict, while the parameters put the verdict first
  // so that it can default to Complete.
  return {title, file, askedUs, gotUs, badSectors, result, error};
}

class RunReportTest : public ::testing::Test {
 protected:
  // Each test gets its own scratch folder named after the running test, so files from one case
  // never meet another's. The trailing slash lets paths be built by plain concatenation.
  void SetUp() override { dir_ = test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/"; }
  std::string dir_;
};

struct RowCase {
  const char* name;
  TaskOutcome outcome;  // File is a name in the test's folder, written with `bytes` bytes when not empty
  // The row reports this size: 2,450,000 bytes appear as 2.5 MB, and 850,999 bytes as 850 kB.
  std::size_t bytes;
  // Only changes what a cancelled row says: the kept length and name, or that the file is removed
  // when the report closes.
  bool removeCancelled;
  Kind kind;
  const char* result;
  const char* details;
};

// Lets gtest name a failing case by its name instead of printing the struct's raw bytes.
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

class ReportRowTest : public RunReportTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(ReportRowTest, SaysWhatBecameOfTheTitle) {
  const RowCase& c = GetParam();
  TaskOutcome outcome = c.outcome;
  // An empty file name stands for a title that produced nothing, so no file is written for it and
  // the name gets no folder.
  if (!outcome.File.empty()) {
    outcome.File = dir_ + outcome.File;
    Write(outcome.File, std::string(c.bytes, 'x'));
  }
  // One outcome goes in, so each case checks exactly one row.
  const std::vector<ReportRow> rows = ReportRows({outcome}, c.removeCancelled);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Result, c.kind);
  EXPECT_EQ(rows[0].Title, outcome.Title);
  EXPECT_EQ(rows[0].ResultText, c.result);
  EXPECT_EQ(rows[0].Details, c.details);
}

// Complete gives Converted, with a length only when the asked length is known, as the -1 case
// shows. Damaged and Short both read "Converted with damage", and a got length of -1 is told as an
// unreadable file. Failed shows the error text. Stopped gives Cancelled, with the kept length, the
// coming removal, or "nothing was kept" when there is no file.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReportRowTest,
    ::testing::Values(
        RowCase{"converted", Outcome("DVD Title 1", "DVD Title 1_(new).mp4", 30'000'000, 29'960'000), 2'450'000, false,
                Kind::Converted, "Converted", "DVD Title 1_(new).mp4, 30.0 s, 2.5 MB"},
        RowCase{"convertedSmall", Outcome("DVD Title 1", "DVD Title 1_(new).mp3", -1, -1), 850'999, false, Kind::Converted,
                "Converted", "DVD Title 1_(new).mp3, 850 kB"},
        RowCase{"damaged",
                Outcome("DVD Title 2", "DVD Title 2_(new).mp4", 10'000'000, 4'920'000, Verdict::Damaged, 40),
                1000, false, Kind::Damaged, "Converted with damage",
                "DVD Title 2_(new).mp4: 4.9 s of 10.0 s came out, 40 sectors of the disc could not be read"},
        RowCase{"short", Outcome("DVD Title 2", "DVD Title 2_(new).mp4", 10'000'000, 5'000'000, Verdict::Short), 1000,
                false, Kind::Damaged, "Converted with damage", "DVD Title 2_(new).mp4: 5.0 s of 10.0 s came out"},
        RowCase{"unreadable", Outcome("DVD Title 2", "DVD Title 2_(new).mp4", 10'000'000, -1, Verdict::Damaged), 1000,
                false, Kind::Damaged, "Converted with damage", "DVD Title 2_(new).mp4: the file cannot be read"},
        RowCase{"failed",
                Outcome("DVD Title 3", "", 8'000'000, -1, Verdict::Failed, 0, "Invalid frame size 321x241"),
                0, false, Kind::Failed, "Failed", "Invalid frame size 321x241"},
        RowCase{"cancelledKept",
                Outcome("DVD Title 4", "DVD Title 4_(new)_cancelled.mp4", 20'000'000, 12'340'000, Verdict::Stopped),
                1000, false, Kind::Cancelled, "Cancelled", "12.3 s kept as DVD Title 4_(new)_cancelled.mp4"},
        RowCase{"cancelledToBeRemoved",
                Outcome("DVD Title 4", "DVD Title 4_(new)_cancelled.mp4", 20'000'000, 12'340'000, Verdict::Stopped),
                1000, true, Kind::Cancelled, "Cancelled",
                "DVD Title 4_(new)_cancelled.mp4 is removed when this report closes"},
        RowCase{"cancelledBeforeItStarted", Outcome("DVD Title 5", "", 20'000'000, -1, Verdict::Stopped), 0, false,
                Kind::Cancelled, "Cancelled", "nothing was kept"}),
    [](const auto& info) { return std::string(info.param.name); });

// Titles left out at the start take their rows' places among the tasks,
// whatever order the tasks ended in.
TEST(RunOutcomesTest, FollowTheRows) {
  // Rows 0 and 3 became tasks and rows 1 and 2 were left out before the run began.
  StartedConversion started;
  started.TaskRows = {0, 3};
  started.OutputFiles = {"a", "d"};
  started.LeftOutRows = {1, 2};
  started.LeftOut = {Outcome("B", "", -1, -1, Verdict::Failed, 0, "no input"),
                     Outcome("C", "", -1, -1, Verdict::Failed, 0, "trim")};
  // The tasks come back with D first; the expected A, B, C, D shows that row order is restored,
  // whatever order the tasks ended in.
  const std::vector<TaskOutcome> tasks = {Outcome("D", "d", 1, 1), Outcome("A", "a", 1, 1)};
  std::vector<std::string> titles;
  // Appending the error sets the left-out outcomes apart and checks that their errors come
  // through.
  for (const TaskOutcome& outcome : RunOutcomes(started, tasks)) titles.push_back(outcome.Title + outcome.Error);
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "Bno input", "Ctrim", "D"}));
}

TEST(ReportSummaryTest, CountsTheKindsThatOccur) {
  // Builds rows that differ only in Result, the one field these expectations depend on.
  const auto rowsOf = [](std::vector<Kind> kinds) {
    std::vector<ReportRow> rows(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) rows[i].Result = kinds[i];
    return rows;
  };
  // Kinds are counted in a fixed order (converted, failed, cancelled), not in the order of the
  // rows, and a kind with no rows, here damaged, is left out.
  EXPECT_EQ(ReportSummary(rowsOf({Kind::Converted, Kind::Cancelled, Kind::Converted, Kind::Failed})),
            "4 titles: 2 converted, 1 failed, 1 cancelled.");
  // A single row takes the singular "title".
  EXPECT_EQ(ReportSummary(rowsOf({Kind::Damaged})), "1 title: 1 converted with damage.");
}

// Removing a stopped title's file takes its SubRip file with it; a task
// that asked for no SubRip file leaves a .srt of the same name alone.
TEST_F(RunReportTest, RemovingTakesTheSubRipFileToo) {
  // Both titles have a .srt beside the partial .mp4, but only T's outcome names its SubRip file.
  Write(dir_ + "T_(new)_cancelled.mp4", "partial");
  Write(dir_ + "T_(new)_cancelled.srt", "captions");
  Write(dir_ + "U_(new)_cancelled.mp4", "partial");
  Write(dir_ + "U_(new)_cancelled.srt", "not this run's");
  TaskOutcome stopped = Outcome("DVD Title 1", dir_ + "T_(new)_cancelled.mp4", 1, 1, Verdict::Stopped);
  stopped.SubtitleFile = dir_ + "T_(new)_cancelled.srt";
  std::vector<TaskOutcome> outcomes = {stopped,
                                       Outcome("DVD Title 2", dir_ + "U_(new)_cancelled.mp4", 1, 1, Verdict::Stopped)};
  // An empty list of errors means every removal went through.
  EXPECT_TRUE(RemoveCancelledFiles(outcomes).empty());
  EXPECT_FALSE(fs::exists(dir_ + "T_(new)_cancelled.srt"));
  EXPECT_FALSE(fs::exists(dir_ + "T_(new)_cancelled.mp4"));
  // U's .srt follows the same naming but was never named in an outcome, so it stays as it was.
  EXPECT_EQ(Contents(dir_ + "U_(new)_cancelled.srt"), "not this run's");
}

// Only stopped tasks' files are touched; one that cannot go is named.
TEST_F(RunReportTest, KeepingAndRemovingTouchOnlyCancelledFiles) {
  Write(dir_ + "A_(new).mp4", "whole");
  Write(dir_ + "B_(new)_cancelled.mp4", "partial");
  // A folder under a file's name makes the removal fail, giving a known error to check.
  fs::create_directories(dir_ + "E_(new)_cancelled.mp4");  // a folder: no unlink takes it
  std::vector<TaskOutcome> outcomes = {
      Outcome("DVD Title 1", dir_ + "A_(new).mp4", 1, 1),
      Outcome("DVD Title 2", dir_ + "B_(new)_cancelled.mp4", 1, 1, Verdict::Stopped),
      Outcome("DVD Title 3", "", 1, -1, Verdict::Stopped),
      Outcome("DVD Title 4", dir_ + "D_(new).mp4", 1, -1, Verdict::Stopped),  // stopped before it began
  };
  // D's file was never written, so its File is emptied. The complete A and the stopped B, whose
  // file exists, keep their names.
  ClearFilesNotKept(outcomes);
  EXPECT_EQ(outcomes[0].File, dir_ + "A_(new).mp4");
  EXPECT_EQ(outcomes[1].File, dir_ + "B_(new)_cancelled.mp4");
  EXPECT_EQ(outcomes[3].File, "");
  // B's partial file still exists, so there is something cancelled to remove.
  EXPECT_TRUE(HasCancelledFiles(outcomes));

  outcomes.push_back(Outcome("DVD Title 5", dir_ + "E_(new)_cancelled.mp4", 1, 1, Verdict::Stopped));
  // Stopped tasks' files are deleted, and File is emptied for each one removed. Every failure
  // comes back as one message; the complete A is left alone.
  const std::vector<std::string> errors = RemoveCancelledFiles(outcomes);
  ASSERT_EQ(errors.size(), 1u);
  // The message ends with the system's text for EISDIR, the reason the removal failed.
  EXPECT_EQ(errors[0], "Can't remove the file " + dir_ + "E_(new)_cancelled.mp4: Is a directory");
  EXPECT_TRUE(fs::exists(dir_ + "A_(new).mp4"));
  EXPECT_FALSE(fs::exists(dir_ + "B_(new)_cancelled.mp4"));
  EXPECT_EQ(outcomes[1].File, "");
  EXPECT_TRUE(fs::is_directory(dir_ + "E_(new)_cancelled.mp4"));
  // E's File was kept after its failed removal, so it still counts as a cancelled file.
  EXPECT_TRUE(HasCancelledFiles(outcomes));  // the folder is still there
}

}  // namespace
}  // namespace kx
